/**
 * How fast a change of a large file is shown for review, in headless Chromium (printed, never
 * asserted): a code block of 5 000 lines applied against a 5 000-line file with a change every
 * 50 lines, from confirming the file name to the first frame with the merge view drawn (the file
 * read from memory, so the figure is the diff and its drawing), inline and side by side; and an
 * approval's 5 000-line diff opened, to its first frame. All runs share one open page; the first
 * warms it and is left out.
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

  const stats = (values: number[]) => {
    const sorted = [...values].sort((a, b) => a - b);
    const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
    return `median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms, best ${sorted[0]!.toFixed(1)} ms`;
  };

  const figures: Record<string, number[]> = { "apply, inline": [], "apply, side by side": [], "approval diff, inline": [] };
  // The one-minute load average after each run: on shared cores a busy machine inflates every figure.
  const loads: number[] = [];
  // One page for all runs, as a person reviews in a page that is already open.
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(server.url + "/");
  await page.waitForFunction(() => typeof window.showReview === "function");
  for (let run = 0; run <= RUNS; run++) {
    await page.evaluate(([code, text]) => window.showReview([{ role: "assistant", content: "```ts big.ts\n" + code + "```" } as never], { "big.ts": text }, true), [proposed, file]);
    await page.locator(".rd-code .rd-small-btn.rd-ok").first().click();
    await page.locator(".rd-code-ask input").fill("big.ts");
    const inline = (await page.evaluate(timeToPaint(".rd-review .cm-changedLine", `document.querySelector(".rd-code-ask").requestSubmit();`))) as number;
    const split = (await page.evaluate(
      timeToPaint(".rd-review .cm-mergeView .cm-changedLine", `document.querySelectorAll(".rd-review-modes button")[1].click();`),
    )) as number;
    await page.evaluate(
      (d) => window.showReview([{ role: "assistant", content: "Write?", confirmCmd: "approval:a", patch: [{ path: "big.ts", content: "", diff: d }] } as never], {}, true),
      diff,
    );
    const approval = (await page.evaluate(timeToPaint(".rd-patch .cm-changedLine", `document.querySelector(".rd-patch summary").click();`))) as number;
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
  for (const [name, values] of Object.entries(figures)) console.log(`  ${name.padEnd(24)} ${stats(values)}  (${load})`);
  await browser.close();
  await server.close();
}

void main();
