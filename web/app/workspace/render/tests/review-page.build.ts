/**
 * Bundles the review test page in memory with esbuild (already present as the TypeScript runner's
 * engine) and serves it from a small server, so browser tests and benchmarks draw through the
 * real renderer without a site build.
 */
import { build } from "esbuild";
import { resolve } from "node:path";

const ENTRY = resolve(import.meta.dirname, "review-page.tsx");

export interface ReviewPageFiles {
  html: string;
  js: string;
  css: string;
}

/** `format` "iife" gives a plain script, for pages it is injected into rather than loaded by. */
export async function buildReviewPage(theme: "dark" | "light" = "dark", format: "esm" | "iife" = "esm"): Promise<ReviewPageFiles> {
  const result = await build({
    entryPoints: [ENTRY],
    bundle: true,
    format,
    write: false,
    outdir: "/review",
    jsx: "automatic",
    jsxImportSource: "preact",
    target: "es2020",
    minify: true,
    define: { __SERVICE_ORIGIN__: JSON.stringify("http://127.0.0.1:8787"), "import.meta.env.DEV": "false" },
    loader: { ".woff2": "empty" },
    external: ["/fonts/*"],
    logLevel: "silent",
  });
  const file = (ext: string) => result.outputFiles.find((out) => out.path.endsWith(ext))?.text ?? "";
  const html = `<!doctype html><html lang="ru" data-theme="${theme}"><head><meta charset="utf-8">
<link rel="stylesheet" href="/review.css"></head>
<body style="margin:0;background:var(--bg);color:var(--ink);font-family:var(--font-sans)">
<div id="list" style="height:100vh"></div>
<script type="module" src="/review.js"></script></body></html>`;
  return { html, js: file(".js"), css: file(".css") };
}
