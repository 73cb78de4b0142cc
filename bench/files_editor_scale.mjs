#!/usr/bin/env node
// The editor panel at scale, printed and never asserted, against the local reference service in
// headless Chromium at 1440x900:
//  - a project whose top folder holds 10 000 files: from the editor command to the first rows
//    painted (budget 100 ms after the panel's own code is in), and the frame times while the
//    tree is scrolled from top to bottom;
//  - typing in a 1 MB TypeScript file: from each key press to the next painted frame, p95 over
//    200 keys (budget 16 ms);
//  - search in files over a 2 000-file project: from Enter to the results painted (budget 1 s).
// The build before this one had no figure to compare: its tree stopped at 200 entries, and it
// had neither search in files nor tabs. Usage: node bench/files_editor_scale.mjs
import { mkdir, writeFile } from "node:fs/promises";
import { loadavg } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { CHROMIUM_ARGS, post, signIn, startSiteService } from "./site-service.mjs";

const TREE_FILES = 10_000;
const SEARCH_FILES = 2_000;
const KEYS = 200;

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
};
const ms = (value) => value.toFixed(1) + " ms";
// The machine is shared: each figure carries the load it was measured under.
const load = () => `[load ${loadavg()[0].toFixed(1)}]`;

function bigTypeScript(bytes) {
  const lines = ["// BIG-TS-FIRST-LINE"];
  let size = 0;
  for (let i = 0; size < bytes; i++) {
    const line = `export function item${i}(value: number): string { return "item-${i}-" + (value * ${i % 97}).toFixed(2); }`;
    lines.push(line);
    size += line.length + 1;
  }
  return lines.join("\n") + "\n";
}

async function project(origin, token, name) {
  return post(origin, "/projects", { name }, token);
}

const { origin, base, data, close } = await startSiteService({ prefix: "quorix-bench-scale-", dev: true });
let browser;
try {
  const token = await signIn(origin, "bench-scale");
  const folderOf = (p) => join(data, "workspace", p.project_dir.replace("/workspace/", ""));

  const wide = await project(origin, token, "Wide tree");
  await Promise.all(Array.from({ length: TREE_FILES }, (_, i) => writeFile(join(folderOf(wide), `module-${String(i).padStart(5, "0")}.ts`), `export const n${i} = ${i};\n`)));
  await writeFile(join(folderOf(wide), "big.ts"), bigTypeScript(1 << 20));

  const many = await project(origin, token, "Search corpus");
  for (let d = 0; d < 40; d++) {
    const folder = join(folderOf(many), `pkg${d}`, "src");
    await mkdir(folder, { recursive: true });
    await Promise.all(Array.from({ length: SEARCH_FILES / 40 }, (_, i) =>
      writeFile(join(folder, `file${i}.py`), Array.from({ length: 60 }, (_, l) => (l === 30 && i % 10 === 0 ? `needle_${d}_${i} = compute(${l})` : `value_${l} = compute(${l})  # line ${l} of file ${i}`)).join("\n") + "\n")));
  }

  browser = await chromium.launch({ executablePath: process.env.QUORIX_CHROMIUM ?? "/usr/bin/chromium", headless: true, args: CHROMIUM_ARGS });
  const open = async (projectId) => {
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
    await context.addInitScript(([t, id]) => {
      localStorage.setItem("quorix_token", t);
      localStorage.setItem("quorix_project_id", id);
      localStorage.setItem("quorix_onboarded", "true");
    }, [token, projectId]);
    const page = await context.newPage();
    await page.goto(origin + "/workspace/");
    await page.locator("textarea").first().waitFor({ timeout: 30_000 });
    return { context, page };
  };
  const editorCommand = async (page) => {
    const composer = page.locator("textarea").first();
    // The blank ends the command's name: on a bare name Enter picks from the command list.
    await composer.fill("/editor ");
    await page.evaluate(() => (window.__sentAt = performance.now()));
    await composer.press("Enter");
  };

  console.log(`load average at start: ${loadavg().map((n) => n.toFixed(1)).join(" ")}`);

  // 1. First rows of a 10 000-file folder; the first opening also loads the panel's code, so the
  //    panel is opened once, closed, and timed on the second opening.
  {
    const { context, page } = await open(wide.project_id);
    await editorCommand(page);
    await page.locator(".fe-row").first().waitFor({ timeout: 30_000 });
    await page.locator(".panel-modal-x").click();
    await page.locator(".fe-card").waitFor({ state: "detached" });
    const times = [];
    for (let run = 0; run < 5; run++) {
      await editorCommand(page);
      await page.waitForFunction(() => document.querySelector(".fe-row") !== null, null, { timeout: 30_000, polling: "raf" });
      times.push(await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done(performance.now() - window.__sentAt)))));
      await page.locator(".panel-modal-x").click();
      await page.locator(".fe-card").waitFor({ state: "detached" });
    }
    await editorCommand(page);
    await page.locator(".fe-row").first().waitFor({ timeout: 30_000 });
    const drawn = await page.locator(".fe-row").count();
    const frames = await page.evaluate(async () => {
      const scroller = document.querySelector(".fe-tree-scroll");
      const gaps = [];
      let last = performance.now();
      while (scroller.scrollTop + scroller.clientHeight < scroller.scrollHeight - 1) {
        scroller.scrollTop += 600;
        await new Promise((done) => requestAnimationFrame(done));
        const now = performance.now();
        gaps.push(now - last);
        last = now;
      }
      return gaps;
    });
    console.log(`10 000-file folder: command to first rows painted, median ${ms(percentile(times, 50))} (min ${ms(Math.min(...times))}, max ${ms(Math.max(...times))}; budget 100 ms); ${drawn} row elements drawn of ${TREE_FILES + 1}; scrolling top to bottom in ${frames.length} frames, frame time p95 ${ms(percentile(frames, 95))}, max ${ms(Math.max(...frames))} ${load()}`);

    // 2. Typing in a 1 MB file: key press to the next painted frame.
    await page.locator('.fe-row[data-path="big.ts"]').scrollIntoViewIfNeeded().catch(() => {});
    await page.evaluate(() => {
      const scroller = document.querySelector(".fe-tree-scroll");
      scroller.scrollTop = 0;
    });
    await page.locator('.fe-row[data-path="big.ts"]').click();
    await page.waitForFunction(() => document.querySelector(".cm-content")?.textContent.includes("BIG-TS-FIRST-LINE"), null, { timeout: 30_000 });
    await page.locator(".cm-line").nth(3).click();
    await page.evaluate(() => {
      window.__keyTimes = [];
      document.addEventListener("keydown", () => {
        const at = performance.now();
        requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => window.__keyTimes.push(performance.now() - at);
          channel.port2.postMessage(null);
        });
      }, { capture: true });
    });
    for (let i = 0; i < KEYS; i++) await page.keyboard.press(i % 20 === 19 ? "Enter" : "x");
    await page.waitForFunction((n) => window.__keyTimes.length >= n, KEYS);
    const keys = await page.evaluate(() => window.__keyTimes);
    console.log(`typing in a 1 MB TypeScript file: key to painted frame p50 ${ms(percentile(keys, 50))}, p95 ${ms(percentile(keys, 95))}, max ${ms(Math.max(...keys))} over ${keys.length} keys (budget 16 ms p95) ${load()}`);
    await context.close();
  }

  // 3. Search over 2 000 files through the service.
  {
    const { context, page } = await open(many.project_id);
    await editorCommand(page);
    await page.locator(".fe-row").first().waitFor({ timeout: 30_000 });
    await page.getByRole("tab", { name: "Поиск в файлах" }).click();
    const input = page.getByRole("textbox", { name: "Поиск в файлах" });
    const times = [];
    for (const [query, regex] of [["needle_", false], ["needle_\\d+_\\d+0 =", true], ["compute(59)", false], ["needle_", false]]) {
      if ((await page.getByRole("button", { name: "Регулярное выражение" }).getAttribute("aria-pressed")) !== String(regex)) {
        await page.getByRole("button", { name: "Регулярное выражение" }).click();
      }
      await input.fill(query);
      await page.evaluate(() => (window.__searchAt = performance.now()));
      await input.press("Enter");
      await page.waitForFunction(() => document.querySelector(".fe-hit") !== null || document.querySelector(".fe-search-note")?.textContent !== "…", null, { timeout: 60_000, polling: "raf" });
      await page.waitForFunction(() => document.querySelector(".fe-hit") !== null, null, { timeout: 60_000, polling: "raf" });
      const took = await page.evaluate(() => performance.now() - window.__searchAt);
      const count = await page.locator(".fe-search-note").first().textContent();
      times.push(took);
      console.log(`search "${query}"${regex ? " (regular expression)" : ""} over ${SEARCH_FILES} files: Enter to results painted ${ms(took)} (${count})`);
    }
    console.log(`search over ${SEARCH_FILES} files: median ${ms(percentile(times, 50))}, max ${ms(Math.max(...times))} (budget 1000 ms) ${load()}`);
    await context.close();
  }
  console.log(`load average at end: ${loadavg().map((n) => n.toFixed(1)).join(" ")}`);
} finally {
  await browser?.close();
  await close();
}
void base;
