#!/usr/bin/env node
// The editor panel's budgets, printed and never asserted:
//  - the code editor's code loads only when the panel first opens: the scripts the workspace
//    loads before that hold none of it, and the chunks that arrive on opening are listed with
//    their gzipped sizes;
//  - opening a 1 MB file: from the click on its row in the tree to the first frame painted with
//    its text in the editor, against the local reference service in headless Chromium; budget
//    300 ms. Measured for TypeScript (highlighted) and plain text, first opening and reopenings.
// Usage: node bench/files_editor.mjs [runs]
import { readFile, writeFile } from "node:fs/promises";
import { loadavg } from "node:os";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import { chromium } from "playwright-core";
import { CHROMIUM_ARGS, post, signIn as signInFresh, startSiteService } from "./site-service.mjs";

const RUNS = Number(process.argv[2] ?? 5);
const OPEN_BUDGET_MS = 300;
const FILE_BYTES = 1 << 20;
// A string only the code editor's own code holds (its base theme's class for the text area).
const EDITOR_MARK = "cm-content";

async function signIn(origin) {
  const token = await signInFresh(origin, "bench-files");
  const project = await post(origin, "/projects", { name: "Bench files" }, token);
  return { token, project };
}

/** About `bytes` of source text, one numbered line after another, starting with `first`. */
function bigText(first, line, bytes) {
  const lines = [first];
  let size = first.length + 1;
  for (let i = 0; size < bytes; i++) {
    const next = line(i);
    lines.push(next);
    size += next.length + 1;
  }
  return lines.join("\n") + "\n";
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const { origin, base, site, data, close } = await startSiteService({ prefix: "quorix-bench-files-", dev: true });
let context;
try {
  const { token, project } = await signIn(origin);
  const folder = join(data, "workspace", project.project_dir.replace("/workspace/", ""));
  await writeFile(join(folder, "big.ts"), bigText("// BIG-TS-FIRST-LINE", (i) => `export function item${i}(value: number): string { return "item-${i}-" + (value * ${i % 97}).toFixed(2); }`, FILE_BYTES));
  await writeFile(join(folder, "big.txt"), bigText("BIG-TXT-FIRST-LINE", (i) => `line ${i}: the quick brown fox jumps over the lazy dog, again and again and again`, FILE_BYTES));
  await writeFile(join(folder, "small.md"), "# small\n");

  const profile = join(base, "profile");
  context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.QUORIX_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: CHROMIUM_ARGS,
    viewport: { width: 1440, height: 900 },
  });
  const page = await context.newPage();
  const scripts = [];
  page.on("response", (response) => {
    const url = response.url();
    if (url.endsWith(".js")) scripts.push(url);
  });
  await page.goto(origin + "/404.html");
  await page.evaluate(([t, id]) => {
    localStorage.setItem("quorix_token", t);
    localStorage.setItem("quorix_project_id", id);
    localStorage.setItem("quorix_onboarded", "true");
  }, [token, project.project_id]);
  await page.goto(origin + "/workspace/");
  await page.locator("textarea").first().waitFor({ timeout: 20000 });
  await page.waitForLoadState("networkidle");

  const fileOf = (url) => join(site, new URL(url).pathname.replace(/^\//, ""));
  const holdsEditor = async (url) => (await readFile(fileOf(url), "utf8")).includes(EDITOR_MARK);
  const before = [...new Set(scripts)];
  const early = [];
  for (const url of before) if (await holdsEditor(url)) early.push(url);
  console.log(`workspace before the editor opens: ${before.length} scripts, ${early.length} with the code editor's code${early.length ? " (" + early.map((u) => new URL(u).pathname).join(", ") + ")" : ""}`);

  // Opening the panel brings the panel's chunk and the editor's; the first file brings its language.
  const composer = page.locator("textarea").first();
  // The blank ends the command's name: on a bare name Enter picks from the command list.
  await composer.fill("/editor ");
  await composer.press("Enter");
  await page.locator('.fe-row[data-path="small.md"]').waitFor({ timeout: 20000 });
  await page.locator('.fe-row[data-path="small.md"]').click();
  await page.locator(".cm-content").waitFor({ timeout: 20000 });
  await page.waitForLoadState("networkidle");
  const arrived = [...new Set(scripts)].filter((url) => !before.includes(url));
  let total = 0;
  const rows = [];
  for (const url of arrived) {
    const gz = gzipSync(await readFile(fileOf(url)), { level: 9 }).length;
    total += gz;
    rows.push(`${new URL(url).pathname.split("/").pop()} ${(gz / 1024).toFixed(1)} KB${(await holdsEditor(url)) ? " (editor)" : ""}`);
  }
  console.log(`loaded on first opening: ${arrived.length} chunks, ${(total / 1024).toFixed(1)} KB gzipped: ${rows.join(", ")}`);

  // Time from the click on a row to the first frame painted with the file's first line shown.
  const timeOpen = async (path, marker) => {
    // A file already open in a tab would only be switched to: its tab is closed first, so every
    // run reads and draws the file afresh.
    await page.evaluate((p) => {
      window.__openedAt = undefined;
      window.__paintedAt = undefined;
      document.querySelector(`.fe-tab[data-path="${p}"] .fe-tab-close`)?.click();
    }, path);
    await page.waitForFunction((p) => !document.querySelector(`.fe-tab[data-path="${p}"]`), path);
    await page.evaluate(
      ([p, m]) => {
        const row = document.querySelector(`.fe-row[data-path="${p}"]`);
        const watch = new MutationObserver(() => {
          const content = document.querySelector(".cm-content");
          if (window.__paintedAt === undefined && content && content.textContent.includes(m)) {
            watch.disconnect();
            // The frame's callback runs before its paint; a message posted there runs right after
            // it, ahead of the background parsing the editor leaves to idle time.
            requestAnimationFrame(() => {
              const channel = new MessageChannel();
              channel.port1.onmessage = () => (window.__paintedAt = performance.now());
              channel.port2.postMessage(null);
            });
          }
        });
        watch.observe(document.body, { childList: true, subtree: true, characterData: true });
        window.__openedAt = performance.now();
        row.click();
      },
      [path, marker],
    );
    await page.waitForFunction(() => window.__paintedAt !== undefined, null, { timeout: 20000 });
    return page.evaluate((p) => {
      // The file's request, to tell the service's and the network's share from the page's.
      const request = performance
        .getEntriesByType("resource")
        .filter((entry) => entry.name.includes("/workspace/file?path=") && entry.name.endsWith(encodeURIComponent(p)))
        .at(-1);
      performance.clearResourceTimings();
      return { total: window.__paintedAt - window.__openedAt, request: request ? request.responseEnd - request.startTime : NaN };
    }, path);
  };

  console.log(`load average while timing: ${loadavg().map((n) => n.toFixed(1)).join(" ")}`);
  for (const [path, marker, label] of [["big.ts", "BIG-TS-FIRST-LINE", "1 MB TypeScript"], ["big.txt", "BIG-TXT-FIRST-LINE", "1 MB plain text"]]) {
    const first = await timeOpen(path, marker);
    const again = [];
    for (let i = 0; i < RUNS; i++) {
      await timeOpen("small.md", "# small");
      again.push(await timeOpen(path, marker));
    }
    const m = median(again.map((t) => t.total));
    const totals = again.map((t) => t.total);
    console.log(
      `${label}: click to first paint ${first.total.toFixed(0)} ms on first opening (request ${first.request.toFixed(0)} ms), median ${m.toFixed(0)} ms over ${again.length} reopenings (min ${Math.min(...totals).toFixed(0)}, max ${Math.max(...totals).toFixed(0)}; request median ${median(again.map((t) => t.request)).toFixed(0)} ms) (budget ${OPEN_BUDGET_MS} ms: ${Math.max(first.total, m) <= OPEN_BUDGET_MS ? "within" : "OVER"})`,
    );
  }
} finally {
  await context?.close();
  await close();
}
