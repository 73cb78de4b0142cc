#!/usr/bin/env node
// The workspace's two budgets, printed and never asserted:
//  - its initial script (entry, preloaded chunks, inline head scripts), gzipped: under 120 KB,
//    with the editor, the terminal and the map left to load on first use;
//  - time from navigation to the working screen against the local reference service in headless
//    Chromium: under 500 ms. "Working" means the header shows the current project and the chat's
//    input is on screen (browser); on the desktop (a page-side bridge), that the start-up overlay
//    has found everything ready and starts fading out.
// Each load uses a fresh browser profile (cold cache), signed in with a token in storage.
// With --waterfall, the last browser load also prints what the page waited for: every request
// with its start and end, the first paints and the moment the screen was working.
// A returning person's load is timed too: the same profile loaded once before, so the page finds
// what the last session stored, with the browser's caches emptied in between; and once more with
// the answers the last session kept removed, which shows what keeping them saves. The kinds of
// load take turns, so that the machine's load falls on each alike.
// Usage: node bench/workspace_budget.mjs [runs] [--waterfall]
import { mkdtemp, rm } from "node:fs/promises";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { CHROMIUM_ARGS, pageScriptBytes, post, signIn as signInFresh, startSiteService } from "./site-service.mjs";

const RUNS = Number(process.argv.slice(2).find((arg) => /^\d+$/.test(arg)) ?? 5);
const WATERFALL = process.argv.includes("--waterfall");
const SCRIPT_BUDGET_GZ = 120 * 1024;
const READY_BUDGET_MS = 500;
const PROJECT = "Bench project";

const FAKE_BRIDGE = `window.__QUORIX__ = {
  invoke: () => Promise.reject(new Error("not in this benchmark")),
  listen: () => () => {},
  appVersion: () => Promise.resolve("0.9.36"),
  checkUpdate: () => Promise.resolve(null),
  restart: () => Promise.resolve(),
};`;

// Records, in the page, the first moment the working screen is there.
const READY_PROBE = `(() => {
  const ready = () => document.querySelector(".splash") ? !!document.querySelector(".splash-closing")
    : !!document.querySelector(".ws-main textarea") && (document.querySelector(".ws-projects-btn")?.textContent ?? "").includes(${JSON.stringify(PROJECT)});
  const watch = new MutationObserver(() => {
    if (window.__readyAt === undefined && ready()) { window.__readyAt = performance.now(); watch.disconnect(); }
  });
  watch.observe(document, { childList: true, subtree: true, attributes: true, characterData: true });
})();`;

async function signIn(origin) {
  const token = await signInFresh(origin, "bench");
  await post(origin, "/projects", { name: PROJECT }, token);
  return token;
}

/** The page's own record of its load: requests (start to end), first paints and the working screen. */
async function printWaterfall(page) {
  const rows = await page.evaluate(() => {
    const entries = performance.getEntriesByType("resource").map((entry) => ({
      start: entry.startTime,
      end: entry.responseEnd,
      what: new URL(entry.name).pathname + (entry.initiatorType === "fetch" ? " (fetch)" : ""),
    }));
    const navigation = performance.getEntriesByType("navigation")[0];
    entries.push({ start: 0, end: navigation.responseEnd, what: "page" });
    entries.push({ start: navigation.domContentLoadedEventEnd, end: navigation.domContentLoadedEventEnd, what: "DOMContentLoaded" });
    for (const paint of performance.getEntriesByType("paint")) entries.push({ start: paint.startTime, end: paint.startTime, what: paint.name });
    entries.push({ start: window.__readyAt, end: window.__readyAt, what: "working screen" });
    return entries.sort((a, b) => a.start - b.start);
  });
  console.log(`  waterfall of one browser load (ms from navigation; load average ${loadavg().map((n) => n.toFixed(1)).join(" ")}):`);
  for (const row of rows) console.log(`  ${row.start.toFixed(0).padStart(6)} ${row.end.toFixed(0).padStart(6)}  ${row.what}`);
}

/** What the last session kept to answer the next start with. */
const LAST_SESSION_ANSWERS = ["quorix_last_projects"];

async function timeToReady(origin, token, { desktop, returning = false, forget = false }, waterfall = false) {
  const profile = await mkdtemp(join(tmpdir(), "quorix-bench-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.QUORIX_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: CHROMIUM_ARGS,
    viewport: { width: 1440, height: 900 },
  });
  try {
    const page = await context.newPage();
    // Storage is per origin: set it on a blank page of the same origin first.
    await page.goto(origin + "/404.html");
    await page.evaluate(([t]) => {
      localStorage.setItem("quorix_token", t);
      localStorage.setItem("quorix_onboarded", "true");
    }, [token]);
    if (desktop) await page.addInitScript(FAKE_BRIDGE);
    await page.addInitScript(READY_PROBE);
    await page.goto(origin + "/workspace/");
    await page.waitForFunction(() => window.__readyAt !== undefined, null, { timeout: 15000 });
    if (returning) {
      const cdp = await context.newCDPSession(page);
      await cdp.send("Network.clearBrowserCache");
      await page.goto(origin + "/404.html");
      if (forget) await page.evaluate((keys) => keys.forEach((key) => localStorage.removeItem(key)), LAST_SESSION_ANSWERS);
      await page.goto(origin + "/workspace/");
      await page.waitForFunction(() => window.__readyAt !== undefined, null, { timeout: 15000 });
    }
    if (waterfall) await printWaterfall(page);
    return await page.evaluate(() => window.__readyAt);
  } finally {
    await context.close();
    await rm(profile, { recursive: true, force: true });
  }
}

const { origin, site, close } = await startSiteService({ prefix: "quorix-workspace-", dev: true });
try {
  const size = await pageScriptBytes(site, "workspace/index.html");
  const kb = (n) => (n / 1024).toFixed(1) + " KB";
  console.log(`workspace initial script: ${size.files} files, ${kb(size.raw)} raw, ${kb(size.gz)} gzipped (budget ${kb(SCRIPT_BUDGET_GZ)}: ${size.gz <= SCRIPT_BUDGET_GZ ? "within" : "OVER"})`);

  const token = await signIn(origin);
  // Timings on a busy machine say more about the machine than about the page.
  console.log(`load average while timing: ${loadavg().map((n) => n.toFixed(1)).join(" ")} on this machine's cores`);
  for (const desktop of [false, true]) {
    const kinds = [
      { desktop, name: "first visit" },
      { desktop, returning: true, forget: true, name: "returning person, last session's answers removed" },
      { desktop, returning: true, name: "returning person" },
    ];
    const samples = kinds.map(() => []);
    for (let i = 0; i < RUNS; i++) {
      for (const [k, kind] of kinds.entries()) samples[k].push(await timeToReady(origin, token, kind, WATERFALL && !desktop && i === RUNS - 1));
    }
    for (const [k, kind] of kinds.entries()) {
      const sorted = samples[k].sort((a, b) => a - b);
      const median = sorted[Math.floor(sorted.length / 2)];
      console.log(
        `workspace ${desktop ? "desktop" : "browser"}, ${kind.name}: navigation to working screen over ${sorted.length} loads with empty caches: median ${median.toFixed(0)} ms, min ${sorted[0].toFixed(0)} ms, max ${sorted.at(-1).toFixed(0)} ms (budget ${READY_BUDGET_MS} ms: ${median <= READY_BUDGET_MS ? "within" : "OVER"}); load average ${loadavg().map((n) => n.toFixed(1)).join(" ")}`,
      );
    }
  }
} finally {
  await close();
}
