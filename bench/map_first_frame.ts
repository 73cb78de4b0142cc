#!/usr/bin/env -S npx tsx
// The map page's first drawing in headless Chromium: time from navigation to the drawn tree, and
// the frame intervals while the tree grows (budget: frames under 16.7 ms), on a 20 000-file
// snapshot. The built site (web/out) is served and the service's answers are given by the
// script itself, so only the page's own work is measured. Figures only, never asserted.
// Usage: npx tsx bench/map_first_frame.ts [--runs 3]   (build first: make web)
import { mkdtemp, readFile, rm, stat } from "node:fs/promises";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve } from "node:path";
import { chromium, type Route } from "playwright-core";
import { cpus, loadavg } from "node:os";
import { option } from "./bench-options.ts";
import { bigSnapshot } from "../web/app/map/layout.testing.ts";

const RUNS = option("runs", 3);
const SITE = resolve(import.meta.dirname, "../web/out");
const ORIGIN = (process.env.QUORIX_SERVICE_ORIGIN || "http://127.0.0.1:8787").replace(/\/+$/, "");
const FRAME_BUDGET_MS = 1000 / 60;
const CHROMIUM_ARGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync"];
const TYPES: Record<string, string> = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".json": "application/json", ".svg": "image/svg+xml", ".woff2": "font/woff2", ".png": "image/png", ".txt": "text/plain" };

const snapshot = JSON.stringify(bigSnapshot(20000));
const project = { id: "p1", name: "Big", project_dir: "/workspace/big", folder_path: "", created_at: "2026-03-01T10:00:00Z" };

async function siteFile(pathname: string): Promise<string | null> {
  const base = normalize(join(SITE, decodeURIComponent(pathname)));
  if (!base.startsWith(SITE)) return null;
  for (const candidate of [base, base + ".html", join(base, "index.html")]) {
    if (await stat(candidate).then((s) => s.isFile(), () => false)) return candidate;
  }
  return null;
}

/** Pages and answers on one origin, all from this script. */
async function answer(route: Route): Promise<void> {
  const url = new URL(route.request().url());
  const json = (body: string, status = 200) => route.fulfill({ status, contentType: "application/json", body });
  if (url.pathname === "/api/projects") return json(JSON.stringify([project]));
  if (url.pathname === "/api/projects/p1/architecture") return json(snapshot);
  if (url.pathname === "/api/projects/p1/activity") return json(JSON.stringify({ events: [], last_id: 0 }));
  if (url.pathname.startsWith("/api/")) return json("{}", 404);
  const file = await siteFile(url.pathname);
  if (!file) return route.fulfill({ status: 404, body: "" });
  return route.fulfill({ status: 200, contentType: TYPES[extname(file)] ?? "application/octet-stream", body: await readFile(file) });
}

interface Run {
  drawnMs: number;
  frames: number[];
  longTasks: number[];
  /** Main-thread milliseconds spent while the tree grew, by kind; the rest of "task" is mostly painting. */
  busy: { task: number; script: number; layout: number; style: number; wall: number };
}

async function measure(): Promise<Run> {
  const profile = await mkdtemp(join(tmpdir(), "quorix-bench-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.QUORIX_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: CHROMIUM_ARGS,
    viewport: { width: 1440, height: 900 },
    serviceWorkers: "block",
  });
  try {
    await context.route(ORIGIN + "/**", answer);
    const page = await context.newPage();
    // Given as text: the script runner would wrap named functions in a helper the page does not have.
    await page.addInitScript(`
      localStorage.setItem("quorix_token", "bench");
      window.benchFrames = [];
      window.benchLong = [];
      window.benchDrawn = 0;
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) window.benchLong.push(entry.duration);
      }).observe({ type: "longtask", buffered: true });
      const tick = (now) => {
        if (!window.benchDrawn && document.querySelector("svg.am-drawing")) window.benchDrawn = now;
        if (window.benchDrawn) window.benchFrames.push(now);
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    `);
    const cdp = await context.newCDPSession(page);
    await cdp.send("Performance.enable");
    const metrics = async () => {
      const answer = (await cdp.send("Performance.getMetrics")) as { metrics: { name: string; value: number }[] };
      return Object.fromEntries(answer.metrics.map((metric) => [metric.name, metric.value])) as Record<string, number>;
    };
    await page.goto(ORIGIN + "/map/");
    await page.locator('svg.am-drawing[data-animate="1"]').waitFor({ timeout: 30000 });
    const before = await metrics();
    await page.locator('svg.am-drawing[data-animate="0"]').waitFor({ timeout: 30000 });
    const after = await metrics();
    const spent = (name: string) => (after[name]! - before[name]!) * 1000;
    const busy = { task: spent("TaskDuration"), script: spent("ScriptDuration"), layout: spent("LayoutDuration"), style: spent("RecalcStyleDuration"), wall: spent("Timestamp") };
    const seen = await page.evaluate(() => {
      const w = window as unknown as { benchFrames: number[]; benchLong: number[]; benchDrawn: number };
      const frames = w.benchFrames.slice(1).map((time, i) => time - w.benchFrames[i]!);
      return { drawnMs: w.benchDrawn, frames, longTasks: w.benchLong };
    });
    return { ...seen, busy };
  } finally {
    await context.close();
    await rm(profile, { recursive: true, force: true });
  }
}

const at = (sorted: number[], share: number) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * share))] ?? 0;
async function main(): Promise<void> {
  console.log(`map first drawing, 20 000-file snapshot, ${RUNS} cold runs (frame budget ${FRAME_BUDGET_MS.toFixed(1)} ms); load average ${loadavg()[0]!.toFixed(1)} on ${cpus().length} cores`);
  for (let run = 1; run <= RUNS; run++) {
    const { drawnMs, frames, longTasks, busy } = await measure();
    const sorted = [...frames].sort((a, b) => a - b);
    const over = frames.filter((ms) => ms > FRAME_BUDGET_MS + 1).length;
    console.log(
      `  run ${run}: drawn at ${drawnMs.toFixed(0)} ms   growth frames ${frames.length}   median ${at(sorted, 0.5).toFixed(1)} ms` +
        `   p95 ${at(sorted, 0.95).toFixed(1)} ms   max ${(sorted[sorted.length - 1] ?? 0).toFixed(1)} ms   over budget ${over}` +
        `   long tasks ${longTasks.length} (${longTasks.map((ms) => ms.toFixed(0)).join(", ") || "none"})`,
    );
    console.log(
      `         main thread while growing: ${busy.task.toFixed(0)} ms busy of ${busy.wall.toFixed(0)} ms` +
        ` (script ${busy.script.toFixed(0)}, layout ${busy.layout.toFixed(0)}, style ${busy.style.toFixed(0)}, the rest painting)`,
    );
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
