import { defineConfig } from "vitest/config";
import type { Plugin } from "vite";
import { copyFileSync } from "node:fs";
import { resolve } from "node:path";
import { ROUTES } from "./build/routes.ts";
import { pageHead } from "./build/page-head.ts";
import { buildInlineScript } from "./build/inline-scripts.ts";
import { siteAssets } from "./build/site-assets.ts";
import { prerenderPages } from "./build/prerender.ts";
import { readOperatorSettings } from "./build/operator-settings.ts";

const appRoot = resolve(__dirname, "app");
const publicDir = resolve(__dirname, "public");
const serviceOrigin = process.env.QUORIX_SERVICE_ORIGIN || "http://127.0.0.1:8787";
/** The build-time constants of every page, also in the prerendering server. */
const siteDefines = {
  __SERVICE_ORIGIN__: JSON.stringify(serviceOrigin),
  __QUORIX_OPERATOR__: JSON.stringify(readOperatorSettings(process.env.QUORIX_OPERATOR_FILE)),
};

/** The head scripts, in the order they must run. */
const INLINE_ENTRIES = [
  resolve(__dirname, "components/head-redirect.entry.ts"),
  resolve(__dirname, "components/head-style-repair.entry.ts"),
];

const CONTENT_TYPES: Record<string, string> = {
  ".woff2": "font/woff2",
  ".png": "image/png",
  ".pdf": "application/pdf",
};

function routeOf(htmlPath: string) {
  const rel = htmlPath.replace(/\\/g, "/").replace(/^.*?\/app\//, "").replace(/^\//, "");
  const dir = rel.replace(/\/?index\.html$/, "");
  return ROUTES.find((r) => r.dir === dir) ?? { dir };
}

/**
 * Fills every page's head (with the inline head scripts), adds each route's "index.txt" and the
 * "/404.html" twin of "/404/", and adds the generated files: fonts, icons and the placeholder PDF.
 */
function sitePages(): Plugin {
  let outDir = "";
  let inlineScripts: string[] | null = null;
  let assets: Map<string, Buffer> | null = null;
  const loadInlineScripts = async () => (inlineScripts ??= await Promise.all(INLINE_ENTRIES.map(buildInlineScript)));
  const loadAssets = () => (assets ??= siteAssets(resolve(publicDir, "favicon.svg")));
  return {
    name: "quorix-site-pages",
    configResolved(config) {
      outDir = config.build.outDir;
    },
    async buildStart() {
      await loadInlineScripts();
    },
    configureServer(server) {
      // The development server hands out the generated files the way the build writes them.
      server.middlewares.use((req, res, next) => {
        const path = (req.url ?? "").split("?")[0]!.replace(/^\//, "");
        const file = loadAssets().get(path);
        if (!file) return next();
        const ext = path.slice(path.lastIndexOf("."));
        res.setHeader("Content-Type", CONTENT_TYPES[ext] ?? "application/octet-stream");
        res.end(file);
      });
    },
    transformIndexHtml: {
      order: "pre",
      async handler(html, ctx) {
        const scripts = await loadInlineScripts();
        return html.replace("<!--quorix:head-->", pageHead(routeOf(ctx.filename), serviceOrigin, scripts));
      },
    },
    generateBundle() {
      for (const route of ROUTES) {
        const prefix = route.dir ? route.dir + "/" : "";
        // The payload in-app navigation asks for next to each prebuilt page.
        this.emitFile({
          type: "asset",
          fileName: prefix + "index.txt",
          source: JSON.stringify({ route: "/" + route.dir }) + "\n",
        });
      }
      for (const [fileName, source] of loadAssets()) this.emitFile({ type: "asset", fileName, source });
    },
    writeBundle() {
      copyFileSync(resolve(outDir, "404/index.html"), resolve(outDir, "404.html"));
    },
  };
}

export default defineConfig({
  root: appRoot,
  publicDir,
  define: siteDefines,
  esbuild: { jsx: "automatic", jsxImportSource: "preact" },
  plugins: [sitePages(), prerenderPages({ webRoot: __dirname, serviceOrigin, defines: siteDefines })],
  build: {
    outDir: resolve(__dirname, "out"),
    emptyOutDir: true,
    assetsDir: "_next/static",
    target: "es2020",
    rollupOptions: {
      // The fonts are written to "/fonts/" by the site-pages plugin, not imported: the style
      // sheet's url()s name them as they will be served, so the build leaves them as they are.
      external: [/^\/fonts\//],
      input: Object.fromEntries(
        ROUTES.map((r) => [r.dir.replace(/\//g, "-") || "index", resolve(appRoot, r.dir, "index.html")]),
      ),
    },
  },
  server: { host: "127.0.0.1", port: 3000, strictPort: true },
  test: {
    root: __dirname,
    environment: "happy-dom",
    include: ["**/*.test.{ts,tsx}"],
    exclude: ["node_modules/**", "out/**"],
  },
});
