/**
 * Bundles a test page in memory with esbuild (already present as the TypeScript runner's
 * engine) and serves it from a small server, so browser tests and benchmarks draw through the
 * real renderer without a site build.
 */
import { build } from "esbuild";
import { resolve } from "node:path";

export interface TestPageFiles {
  html: string;
  js: string;
  css: string;
}

/**
 * Bundles the page whose entry is `<name>-page.tsx` beside this file; its script and style are
 * served as `/<name>.js` and `/<name>.css`, and `mounts` are the elements its entry draws into.
 * `format` "iife" gives a plain script, for pages it is injected into rather than loaded by.
 */
export async function buildTestPage(name: string, mounts: string, theme: "dark" | "light", format: "esm" | "iife"): Promise<TestPageFiles> {
  const result = await build({
    entryPoints: [resolve(import.meta.dirname, `${name}-page.tsx`)],
    bundle: true,
    format,
    write: false,
    outdir: `/${name}`,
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
<link rel="stylesheet" href="/${name}.css"></head>
<body style="margin:0;background:var(--bg);color:var(--ink);font-family:var(--font-sans)">
${mounts}
<script type="module" src="/${name}.js"></script></body></html>`;
  return { html, js: file(".js"), css: file(".css") };
}

export type CorpusPageFiles = TestPageFiles;

export function buildCorpusPage(theme: "dark" | "light" = "dark", format: "esm" | "iife" = "esm"): Promise<CorpusPageFiles> {
  return buildTestPage("corpus", `<div id="list" style="height:100vh"></div><div id="markdown"></div>`, theme, format);
}
