/**
 * How fast the chat draws model output, in headless Chromium (printed, never asserted):
 *  - a 12 000-character reply (headings, code, tables, lists) streamed in 20-character steps: time
 *    per update with the DOM patch (median, p95, total), for our renderer (block-memoised
 *    markdown-it to Preact) and, in the same page and run, react-markdown + remark-gfm re-rendering
 *    the whole text as a React app does; "+layout" adds the forced reflow after each patch;
 *  - first draw of a 200-message history through the message list: from the call until the page
 *    could paint (the draws the list makes before its first paint included, with layout), how many
 *    entries that draw holds, and the time until every entry is drawn (the older ones follow while
 *    the page is idle). The load average is printed beside each figure.
 * Budgets: p95 ≤ 4 ms per update, ≥ 20× faster than react-markdown at p95; history ≤ 50 ms.
 *
 * react-markdown, remark-gfm, react and react-dom are installed only for this benchmark, into a
 * scratch folder outside the repository (QUORIX_BENCH_SCRATCH, default /tmp/quorix-bench-react-markdown).
 * On a shared machine other processes preempt single updates, so each stream is also replayed
 * `--repeat` times and every step's best time is reported beside the single-pass figures.
 * Usage: npx tsx bench/web_render_stream.ts [--chars 12000] [--step 20] [--history 200] [--runs 5] [--repeat 3] [--history-only]
 */
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { loadavg } from "node:os";
import { join } from "node:path";
import { build } from "esbuild";
import { option } from "./bench-options.ts";
import type { Page } from "playwright-core";
import { launchBrowser, type TestBrowser } from "../tests/e2e/browser.ts";
import { startStaticServer } from "../tests/e2e/static-server.ts";
import { buildCorpusPage } from "../web/app/workspace/render/tests/corpus-page.build.ts";
import { sampleMarkdown } from "../web/app/workspace/render/tests/sample-markdown.ts";
import { DEMO_MESSAGES } from "../web/app/workspace/render/tests/demo-messages.ts";

const CHARS = option("chars", 12000);
const STEP = option("step", 20);
const HISTORY = option("history", 200);
const RUNS = option("runs", 5);
const REPEAT = option("repeat", 3);
const SCRATCH = process.env.QUORIX_BENCH_SCRATCH ?? "/tmp/quorix-bench-react-markdown";
const HISTORY_ONLY = process.argv.includes("--history-only");
const COMPARED = ["react-markdown@9", "remark-gfm@4", "react@18", "react-dom@18"];

function ensureComparedPackages() {
  if (existsSync(join(SCRATCH, "node_modules/react-markdown/package.json"))) return;
  mkdirSync(SCRATCH, { recursive: true });
  if (!existsSync(join(SCRATCH, "package.json"))) writeFileSync(join(SCRATCH, "package.json"), '{ "private": true }\n');
  console.log(`installing ${COMPARED.join(" ")} into ${SCRATCH}`);
  execFileSync("npm", ["install", "--no-audit", "--no-fund", "--silent", ...COMPARED], { cwd: SCRATCH, stdio: "inherit" });
}

async function buildReactMarkdown(): Promise<string> {
  const result = await build({
    stdin: {
      contents: `
        import { createElement } from "react";
        import { createRoot } from "react-dom/client";
        import { flushSync } from "react-dom";
        import Markdown from "react-markdown";
        import remarkGfm from "remark-gfm";
        const root = createRoot(document.getElementById("react"));
        window.renderReact = (text) => flushSync(() => root.render(createElement(Markdown, { remarkPlugins: [remarkGfm] }, text)));
      `,
      resolveDir: SCRATCH,
      loader: "js",
    },
    bundle: true,
    format: "esm",
    write: false,
    minify: true,
    define: { "process.env.NODE_ENV": '"production"' },
    nodePaths: [join(SCRATCH, "node_modules")],
    logLevel: "silent",
  });
  return result.outputFiles[0]!.text;
}

function stats(times: number[]) {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
  return { median: at(0.5), p95: at(0.95), total: times.reduce((a, b) => a + b, 0) };
}

const ms = (value: number) => value.toFixed(2).padStart(8) + " ms";

const load = () => loadavg().map((x) => x.toFixed(1)).join(" ");

async function main() {
  if (!HISTORY_ONLY) ensureComparedPackages();
  const [page, reactJs] = await Promise.all([buildCorpusPage(), HISTORY_ONLY ? Promise.resolve("") : buildReactMarkdown()]);
  const html = page.html.replace(
    '<div id="markdown"></div>',
    '<div id="markdown" style="width:760px"></div><div id="react" style="width:760px"></div><script type="module" src="/react.js"></script>',
  );
  const server = await startStaticServer({
    override: (_req, res, url) => {
      const body = { "/": html, "/corpus.js": page.js, "/corpus.css": page.css, "/react.js": reactJs }[url.pathname];
      const type = url.pathname.endsWith(".js") ? "text/javascript" : url.pathname.endsWith(".css") ? "text/css" : "text/html";
      if (body === undefined) res.writeHead(404).end();
      else res.writeHead(200, { "Content-Type": type + "; charset=utf-8" }).end(body);
      return true;
    },
  });
  const browser = await launchBrowser();
  try {
    const tab = await browser.context.newPage();
    await tab.setViewportSize({ width: 1440, height: 900 });
    // The TypeScript runner names inner functions through a helper the page does not have.
    await tab.addInitScript("window.__name = (f) => f");
    await tab.goto(server.url + "/");
    console.log(`load average when started: ${load()} (2 cores shared; high load inflates every figure)`);
    if (!HISTORY_ONLY) await streamFigures(tab);
    await historyFigures(browser, server.url);
  } finally {
    await browser.close();
    await server.close();
  }
}

async function streamFigures(tab: Page) {
  await tab.waitForFunction(() => typeof window.renderMarkdown === "function" && typeof window.renderReact === "function");
  const text = sampleMarkdown(CHARS).slice(0, CHARS);
  console.log(`streamed reply: ${text.length} characters in ${STEP}-character steps (${Math.ceil(text.length / STEP)} updates)`);

  const figures = await tab.evaluate(
    ({ text, step, repeat }) => {
      const list = document.getElementById("list")!;
      list.style.display = "none";
      const run = (draw: (t: string) => void, element: HTMLElement, layout: boolean) => {
        draw("");
        const times: number[] = [];
        for (let end = step; end < text.length + step; end += step) {
          const prefix = text.slice(0, end);
          const start = performance.now();
          draw(prefix);
          if (layout) void element.offsetHeight;
          times.push(performance.now() - start);
        }
        draw("");
        return times;
      };
      const ours = document.getElementById("markdown")!;
      const react = document.getElementById("react")!;
      // A warm-up pass of each, so that both are measured with compiled code.
      run(window.renderMarkdown, ours, false);
      run(window.renderReact, react, false);
      const best = (draw: (t: string) => void, element: HTMLElement, layout: boolean) => {
        const passes = Array.from({ length: repeat }, () => run(draw, element, layout));
        return passes[0]!.map((_, i) => Math.min(...passes.map((pass) => pass[i]!)));
      };
      const oursPasses = Array.from({ length: repeat }, () => run(window.renderMarkdown, ours, false));
      const reactPasses = Array.from({ length: repeat }, () => run(window.renderReact, react, false));
      const stepBest = (passes: number[][]) => passes[0]!.map((_, i) => Math.min(...passes.map((pass) => pass[i]!)));
      return {
        ours: oursPasses[0]!,
        oursBest: stepBest(oursPasses),
        oursLayout: best(window.renderMarkdown, ours, true),
        react: reactPasses[0]!,
        reactBest: stepBest(reactPasses),
        reactLayout: best(window.renderReact, react, true),
      };
    },
    { text, step: STEP, repeat: REPEAT },
  );
  console.log("                                median        p95      total");
  const rows: Array<[string, number[]]> = [
    ["ours, one pass", figures.ours],
    [`ours, best of ${REPEAT} per step`, figures.oursBest],
    [`ours +layout, best of ${REPEAT}`, figures.oursLayout],
    ["react-markdown, one pass", figures.react],
    [`react-markdown, best of ${REPEAT}`, figures.reactBest],
    [`react-markdown +layout, best`, figures.reactLayout],
  ];
  for (const [name, times] of rows) {
    const s = stats(times);
    console.log(`${name.padEnd(30)}${ms(s.median)}${ms(s.p95)}${(s.total.toFixed(0) + " ms").padStart(11)}`);
  }
  const ratio = (a: number[], b: number[]) => (stats(a).p95 / stats(b).p95).toFixed(1) + "x";
  console.log(`p95 speed-up over react-markdown: ${ratio(figures.react, figures.ours)} one pass, ${ratio(figures.reactBest, figures.oursBest)} best of ${REPEAT} (budget: p95 <= 4 ms, >= 20x); load average ${load()}`);
}

async function historyFigures(browser: TestBrowser, url: string) {
  const history = Array.from({ length: HISTORY }, (_, i) => DEMO_MESSAGES[i % DEMO_MESSAGES.length]!);
  // Another chat of the same length, with no message where the first one had the same.
  const another = [...history].reverse();
  const cold: Draw[] = [];
  const opened: Draw[] = [];
  for (let run = 0; run < RUNS; run++) {
    const fresh = await browser.context.newPage();
    await fresh.setViewportSize({ width: 1440, height: 900 });
    await fresh.addInitScript("window.__name = (f) => f");
    await fresh.goto(url + "/");
    await fresh.waitForFunction(() => typeof window.renderMessages === "function");
    cold.push(await drawHistory(fresh, history));
    opened.push(await drawHistory(fresh, another));
    await fresh.close();
  }
  const report = (name: string, draws: Draw[]) => {
    const first = draws.map((d) => d.first);
    const entries = draws.map((d) => d.entries);
    const all = stats(draws.map((d) => d.all));
    console.log(`${name}: first draw with layout median ${stats(first).median.toFixed(1)} ms, worst ${Math.max(...first).toFixed(1)} ms, ${Math.min(...entries)}-${Math.max(...entries)} entries in it; every entry drawn (older ones follow while idle) median ${all.median.toFixed(0)} ms (budget for the first draw: 50 ms; load average ${load()})`);
  };
  console.log(`${HISTORY}-message history over ${RUNS} fresh pages:`);
  report("  in a new page (the engine's first layout and fonts included)", cold);
  report("  another chat opened in the same page", opened);
}

interface Draw {
  first: number;
  all: number;
  entries: number;
}

/** Draws `messages` in the page's list: until it could paint, and until every entry is drawn. */
function drawHistory(page: Page, messages: unknown[]): Promise<Draw> {
  return page.evaluate(
    (messages) =>
      new Promise<Draw>((done) => {
        const count = () => document.querySelectorAll("#list .rd-item").length;
        // A message posted now is handled after this task and its microtasks, where the list
        // finishes the draws it makes before the first paint.
        const channel = new MessageChannel();
        const start = performance.now();
        let first = 0;
        let entries = 0;
        // Older entries follow while the page is idle; wait until every one is there.
        const check = () => {
          if (count() >= messages.length) done({ first, all: performance.now() - start, entries });
          else setTimeout(check, 20);
        };
        channel.port1.onmessage = () => {
          void document.getElementById("list")!.offsetHeight;
          first = performance.now() - start;
          entries = count();
          check();
        };
        window.renderMessages(messages as never);
        channel.port2.postMessage(null);
      }),
    messages,
  );
}

declare global {
  interface Window {
    renderMarkdown(text: string): void;
    renderReact(text: string): void;
    renderMessages(messages: unknown[]): void;
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
