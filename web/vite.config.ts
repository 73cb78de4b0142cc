import { defineConfig } from "vitest/config";
import type { Plugin } from "vite";
import { copyFileSync } from "node:fs";
import { resolve } from "node:path";
import { ROUTES } from "./build/routes.ts";
import { pageHead } from "./build/page-head.ts";

const appRoot = resolve(__dirname, "app");
const serviceOrigin = process.env.QUORIX_SERVICE_ORIGIN || "http://127.0.0.1:8787";

function routeOf(htmlPath: string) {
  const rel = htmlPath.replace(/\\/g, "/").replace(/^.*?\/app\//, "").replace(/^\//, "");
  const dir = rel.replace(/\/?index\.html$/, "");
  return ROUTES.find((r) => r.dir === dir) ?? { dir };
}

/** Fills every page's head, adds each route's "index.txt" and the "/404.html" twin of "/404/". */
function sitePages(): Plugin {
  let outDir = "";
  return {
    name: "quorix-site-pages",
    configResolved(config) {
      outDir = config.build.outDir;
    },
    transformIndexHtml: {
      order: "pre",
      handler(html, ctx) {
        return html.replace("<!--quorix:head-->", pageHead(routeOf(ctx.filename), serviceOrigin));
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
    },
    writeBundle() {
      copyFileSync(resolve(outDir, "404/index.html"), resolve(outDir, "404.html"));
    },
  };
}

export default defineConfig({
  root: appRoot,
  publicDir: resolve(__dirname, "public"),
  define: { __SERVICE_ORIGIN__: JSON.stringify(serviceOrigin) },
  esbuild: { jsx: "automatic", jsxImportSource: "preact" },
  plugins: [sitePages()],
  build: {
    outDir: resolve(__dirname, "out"),
    emptyOutDir: true,
    assetsDir: "_next/static",
    target: "es2020",
    rollupOptions: {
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
