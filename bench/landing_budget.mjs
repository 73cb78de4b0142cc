#!/usr/bin/env node
// The landing page's two budgets, printed and never asserted:
//  - script it loads, gzipped: under 60 KB;
//  - Largest Contentful Paint in headless Chromium against the local reference service: under 1.0 s.
// The site is built into a temporary folder for a service started on port 0, so pages and API
// share one origin as in production. Each run uses a fresh browser profile (cold cache).
// Usage: node bench/landing_budget.mjs [runs]
import { spawn } from "node:child_process";
import { mkdir, mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { gzipSync } from "node:zlib";
import { chromium } from "playwright-core";

const REPO = resolve(new URL("..", import.meta.url).pathname);
const BIN = join(REPO, "node_modules/.bin");
const RUNS = Number(process.argv[2] ?? 7);
const SCRIPT_BUDGET_GZ = 60 * 1024;
const LCP_BUDGET_MS = 1000;
const CHROMIUM_ARGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync"];

function run(command, args, options) {
  return new Promise((done, fail) => {
    const child = spawn(command, args, { ...options, stdio: ["ignore", "ignore", "pipe"] });
    let errors = "";
    child.stderr.on("data", (chunk) => (errors += chunk));
    child.on("exit", (code) => (code === 0 ? done() : fail(new Error(`${command} failed: ${errors}`))));
  });
}

/** Every script the landing page loads: entry, preloaded chunks and inline head scripts. */
async function landingScriptBytes(site) {
  const html = await readFile(join(site, "index.html"), "utf8");
  const paths = new Set();
  for (const tag of html.match(/<(script|link)\b[^>]*>/g) ?? []) {
    const src = tag.match(/\bsrc="([^"]+)"/)?.[1];
    const preload = /\brel="modulepreload"/.test(tag) ? tag.match(/\bhref="([^"]+)"/)?.[1] : undefined;
    for (const path of [src, preload]) if (path) paths.add(path);
  }
  const buffers = [];
  for (const path of paths) buffers.push(await readFile(join(site, path.replace(/^\//, ""))));
  for (const m of html.matchAll(/<script>([\s\S]*?)<\/script>/g)) buffers.push(Buffer.from(m[1]));
  return {
    files: paths.size,
    raw: buffers.reduce((n, b) => n + b.length, 0),
    gz: buffers.reduce((n, b) => n + gzipSync(b, { level: 9 }).length, 0),
  };
}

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

const base = await mkdtemp(join(tmpdir(), "quorix-landing-"));
const site = join(base, "site");
await mkdir(site);
const service = spawn(join(BIN, "tsx"), ["service/src/main.ts", "--port", "0", "--quiet", "--web", site, "--data", join(base, "data")], {
  cwd: REPO,
  stdio: ["ignore", "pipe", "inherit"],
});
try {
  const line = await new Promise((done) => createInterface({ input: service.stdout }).once("line", done));
  const origin = /https?:\/\/\S+/.exec(line)[0];
  await run(join(BIN, "vite"), ["build", "--outDir", site, "--emptyOutDir", "--logLevel", "error"], {
    cwd: join(REPO, "web"),
    env: { ...process.env, QUORIX_SERVICE_ORIGIN: origin },
  });

  const size = await landingScriptBytes(site);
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
  service.kill("SIGTERM");
  await new Promise((done) => service.once("exit", done));
  await rm(base, { recursive: true, force: true });
}
