#!/usr/bin/env node
// Prints the script and style bytes (raw and gzipped) each page of the built site loads:
// the frame alone (what every page shares, including the inline head scripts), the landing
// page and the workspace. Figures only; the budget is printed next to them, never asserted.
// Usage: node bench/web_budgets.mjs [path/to/web/out]
import { readFileSync, existsSync } from "node:fs";
import { gzipSync } from "node:zlib";
import { join, resolve } from "node:path";

const out = resolve(process.argv[2] ?? new URL("../web/out", import.meta.url).pathname);
const FRAME_BUDGET_GZ = 35 * 1024;

if (!existsSync(join(out, "index.html"))) {
  console.error(`no built site at ${out}: run "cd web && npx vite build" first`);
  process.exit(1);
}

/** Scripts and styles one page loads: external files by path, inline blocks by content. */
function pageAssets(route) {
  const html = readFileSync(join(out, route, "index.html"), "utf8");
  const files = new Map();
  const attr = (tag, name) => tag.match(new RegExp(`\\b${name}="([^"]*)"`))?.[1];
  for (const tag of html.match(/<script\b[^>]*>/g) ?? []) {
    const src = attr(tag, "src");
    if (src) files.set(src, "script");
  }
  for (const tag of html.match(/<link\b[^>]*>/g) ?? []) {
    const rel = attr(tag, "rel");
    const href = attr(tag, "href");
    if (!href) continue;
    if (rel === "stylesheet") files.set(href, "style");
    if (rel === "modulepreload") files.set(href, "script");
  }
  const inline = [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => m[1]);
  return { files, inline };
}

function measure(buffers) {
  let raw = 0;
  let gz = 0;
  for (const buffer of buffers) {
    raw += buffer.length;
    gz += gzipSync(buffer, { level: 9 }).length;
  }
  return { raw, gz };
}

const kb = (n) => (n / 1024).toFixed(1).padStart(7) + " KB";

function report(label, assets, note = "") {
  const read = (kind) =>
    [...assets.files].filter(([, k]) => k === kind).map(([path]) => readFileSync(join(out, path.replace(/^\//, ""))));
  const scripts = measure([...read("script"), ...assets.inline.map((code) => Buffer.from(code))]);
  const styles = measure(read("style"));
  const total = scripts.gz + styles.gz;
  console.log(
    `${label.padEnd(12)} scripts ${kb(scripts.raw)} (${kb(scripts.gz)} gz)   styles ${kb(styles.raw)} (${kb(styles.gz)} gz)   total ${kb(total)} gz${note}`,
  );
  return total;
}

const landing = pageAssets("");
const workspace = pageAssets("workspace");
const notFound = pageAssets("404");
// The frame is what every page shares: the files all pages load, and the inline head scripts.
const shared = new Map([...landing.files].filter(([path]) => workspace.files.has(path) && notFound.files.has(path)));
const frame = { files: shared, inline: landing.inline };

console.log(`site: ${out}`);
const frameGz = report("frame", frame);
console.log(`${"".padEnd(12)} frame ${frameGz <= FRAME_BUDGET_GZ ? "within" : "OVER"} the ${kb(FRAME_BUDGET_GZ).trim()} gzipped budget`);
report("landing", landing);
report("workspace", workspace);
