#!/usr/bin/env node
// The landing page's two budgets, printed and never asserted:
//  - script it loads, gzipped: under 60 KB;
//  - Largest Contentful Paint in headless Chromium against the local reference service: under 1.0 s.
// The site is built into a temporary folder for a service started on port 0, so pages and API
// share one origin as in production. Each run uses a fresh browser profile (cold cache).
// Usage: node bench/landing_budget.mjs [runs]
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { CHROMIUM_ARGS, pageScriptBytes, startSiteService } from "./site-service.mjs";

const RUNS = Number(process.argv[2] ?? 7);
const SCRIPT_BUDGET_GZ = 60 * 1024;
const LCP_BUDGET_MS = 1000;

async function measureLcp(url) {
  const profile = await mkdtemp(join(tmpdir(), "quorix-bench-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.QUORIX_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: CHROMIUM_ARGS,
    viewport: { width: 1280, height: 800 },
  });
  try {
    const page = await context.newPage();
    await page.goto(url, { waitUntil: "load" });
    // LCP is settled once the page has painted after load; read the last candidate.
    return await page.evaluate(
      () =>
        new Promise((done) => {
          let last = null;
          new PerformanceObserver((list) => {
            for (const entry of list.getEntries()) last = entry;
          }).observe({ type: "largest-contentful-paint", buffered: true });
          setTimeout(() => done(last ? { ms: last.startTime, element: last.element?.tagName ?? "?" } : null), 1500);
        }),
    );
  } finally {
    await context.close();
    await rm(profile, { recursive: true, force: true });
  }
}

const { origin, site, close } = await startSiteService({ prefix: "quorix-landing-", dev: false });
try {
  const size = await pageScriptBytes(site, "index.html");
  const kb = (n) => (n / 1024).toFixed(1) + " KB";
  console.log(`landing script: ${size.files} files, ${kb(size.raw)} raw, ${kb(size.gz)} gzipped (budget ${kb(SCRIPT_BUDGET_GZ)}: ${size.gz <= SCRIPT_BUDGET_GZ ? "within" : "OVER"})`);

  const samples = [];
  for (let i = 0; i < RUNS; i++) {
    const lcp = await measureLcp(origin + "/");
    if (lcp) samples.push(lcp);
  }
  if (samples.length === 0) {
    console.log("landing LCP: no largest-contentful-paint entry reported");
  } else {
    const sorted = samples.map((s) => s.ms).sort((a, b) => a - b);
    const median = sorted[Math.floor(sorted.length / 2)];
    const elements = [...new Set(samples.map((s) => s.element))].join(", ");
    console.log(
      `landing LCP over ${samples.length} cold loads: median ${median.toFixed(0)} ms, min ${sorted[0].toFixed(0)} ms, max ${sorted.at(-1).toFixed(0)} ms, element ${elements} (budget ${LCP_BUDGET_MS} ms: ${median <= LCP_BUDGET_MS ? "within" : "OVER"})`,
    );
  }
} finally {
  await close();
}
