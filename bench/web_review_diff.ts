/**
 * How fast a change of a large file is shown for review, in headless Chromium (printed, never
 * asserted): a code block of 5 000 lines applied against a 5 000-line file with a change every
 * 50 lines, from confirming the file name to the first frame with the merge view drawn (the file
 * read from memory, so the figure is the diff and its drawing), inline and side by side; and an
 * approval's 5 000-line diff opened, to its first frame. All runs share one open page; the first
 * warms it and is left out. Beside the time to the frame it prints what the page's main thread
 * spent meanwhile (its own processor time, so a busy machine inflates it far less), split into
 * script, style and layout: where the first paint goes.
 * Budget: ≤ 100 ms to first paint.
 * Usage: npx tsx bench/web_review_diff.ts [--lines 5000] [--runs 7]
 */
import { cpus, loadavg } from "node:os";
import { option } from "./bench-options.ts";
import { launchBrowser } from "../tests/e2e/browser.ts";
import { startStaticServer } from "../tests/e2e/static-server.ts";
import { buildReviewPage } from "../web/app/workspace/render/tests/review-page.build.ts";

const LINES = option("lines", 5000);
const RUNS = option("runs", 7);

const file = Array.from({ length: LINES }, (_, i) => `const value${i} = compute(${i}, "line ${i} of the file");`).join("\n") + "\n";
const proposed = file
  .split("\n")
  .map((line, i) => (i % 50 === 25 ? line.replace("compute", "computeFaster") : line))
  .join("\n");
const diff = ["--- a/big.ts", "+++ b/big.ts", "@@ -1," + LINES + " +1," + LINES + " @@", ...file.split("\n").slice(0, LINES).map((line, i) => (i % 50 === 25 ? "-" + line + "\n+" + line.replace("compute", "computeFaster") : " " + line))].join("\n");

async function main() {
  const pageFiles = await buildReviewPage("light");
  const server = await startStaticServer({
    override: (_req, res, url) => {
      const send = (type: string, body: string) => res.writeHead(200, { "Content-Type": type }).end(body);
      if (url.pathname === "/") send("text/html; charset=utf-8", pageFiles.html);
      else if (url.pathname === "/review.js") send("text/javascript; charset=utf-8", pageFiles.js);
      else if (url.pathname === "/review.css") send("text/css; charset=utf-8", pageFiles.css);
      else res.writeHead(404).end();
      return true;
    },
  });
  const browser = await launchBrowser();

  /** Runs `start` in the page and resolves with the milliseconds to the frame after `selector` shows. */
  const timeToPaint = (selector: string, start: string) => `new Promise((resolve) => {
    const t0 = performance.now();
    const observer = new MutationObserver(() => {
      if (!document.querySelector(${JSON.stringify(selector)})) return;
      observer.disconnect();
      requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - t0)));
    });
    observer.observe(document.body, { childList: true, subtree: true });
    ${start}
  })`;

  const sortedAt = (values: number[], q: number) => {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
  };
  const stats = (values: number[]) =>
    `median ${sortedAt(values, 0.5).toFixed(1)} ms, p95 ${sortedAt(values, 0.95).toFixed(1)} ms, best ${sortedAt(values, 0).toFixed(1)} ms`;

  interface Run {
    wall: number;
    cpu: number;
    script: number;
    style: number;
    layout: number;
  }
  const figures: Record<string, Run[]> = { "apply, inline": [], "apply, side by side": [], "approval diff, inline": [] };
  // The one-minute load average after each run: on shared cores a busy machine inflates every figure.
  const loads: number[] = [];
  // One page for all runs, as a person reviews in a page that is already open.
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(server.url + "/");
  await page.waitForFunction(() => typeof window.showReview === "function");
  // Durations in the main thread's own processor time rather than the wall clock.
  const cdp = await browser.context.newCDPSession(page);
  await cdp.send("Performance.enable", { timeDomain: "threadTicks" });
  const metrics = async () => {
    const { metrics: list } = await cdp.send("Performance.getMetrics");
    const value = (name: string) => (list.find((metric) => metric.name === name)?.value ?? 0) * 1000;
    return { cpu: value("ThreadTime"), script: value("ScriptDuration"), style: value("RecalcStyleDuration"), layout: value("LayoutDuration") };
  };
  const measure = async (selector: string, start: string): Promise<Run> => {
    const before = await metrics();
    const wall = (await page.evaluate(timeToPaint(selector, start))) as number;
    const after = await metrics();
    return { wall, cpu: after.cpu - before.cpu, script: after.script - before.script, style: after.style - before.style, layout: after.layout - before.layout };
  };
  for (let run = 0; run <= RUNS; run++) {
    await page.evaluate(([code, text]) => window.showReview([{ role: "assistant", content: "```ts big.ts\n" + code + "```" } as never], { "big.ts": text }, true), [proposed, file]);
    await page.locator(".rd-code .rd-small-btn.rd-ok").first().click();
    await page.locator(".rd-code-ask input").fill("big.ts");
    const inline = await measure(".rd-review .cm-changedLine", `document.querySelector(".rd-code-ask").requestSubmit();`);
    const split = await measure(".rd-review .cm-mergeView .cm-changedLine", `document.querySelectorAll(".rd-review-modes button")[1].click();`);
    await page.evaluate(
      (d) => window.showReview([{ role: "assistant", content: "Write?", confirmCmd: "approval:a", patch: [{ path: "big.ts", content: "", diff: d }] } as never], {}, true),
      diff,
    );
    const approval = await measure(".rd-patch .cm-changedLine", `document.querySelector(".rd-patch summary").click();`);
    // The first run warms the browser's compiler and is left out.
    if (run === 0) continue;
    figures["apply, inline"]!.push(inline);
    figures["apply, side by side"]!.push(split);
    figures["approval diff, inline"]!.push(approval);
    loads.push(loadavg()[0]!);
  }
  await page.close();
  console.log(`review of a ${LINES}-line file with ${Math.ceil(LINES / 50)} changes, ${RUNS} runs (budget ≤ 100 ms to first paint):`);
  const load = `load ${Math.min(...loads).toFixed(1)}–${Math.max(...loads).toFixed(1)} on ${cpus().length} cores`;
  for (const [name, runs] of Object.entries(figures)) {
    const median = (key: keyof Run) => sortedAt(runs.map((item) => item[key]), 0.5).toFixed(1);
    console.log(`  ${name.padEnd(24)} ${stats(runs.map((item) => item.wall))}  (${load})`);
    console.log(`  ${"".padEnd(24)} main thread median ${median("cpu")} ms: script ${median("script")}, style ${median("style")}, layout ${median("layout")}`);
  }
  await browser.close();
  await server.close();
}

void main();
