/**
 * Prebuilds the static pages (landing, requisites, legal) so that their content is in the HTML
 * and shows without script. The pages are drawn by the real components with Preact's own
 * renderer into happy-dom's document, and the markup is written into the built page's
 * `<div id="app">`. In the browser `render` then adopts those nodes instead of starting from an
 * empty element.
 *
 * The build runs after Vite has written the bundle; the components are loaded through a
 * throw-away Vite server in SSR mode, which applies the same `define`s and JSX settings.
 */
import { readFile, writeFile } from "node:fs/promises";
import { resolve } from "node:path";
import { createServer, type Plugin } from "vite";
import { Window } from "happy-dom";

const APP_PLACEHOLDER = '<div id="app"></div>';

/** Installs happy-dom's window as the globals the components touch while drawing; returns the undo. */
function installDom(url: string): () => Promise<void> {
  const window = new Window({ url, width: 1280, height: 800 });
  const names = ["window", "document", "navigator", "localStorage", "sessionStorage", "location", "matchMedia"] as const;
  const saved = names.map((name) => [name, Object.getOwnPropertyDescriptor(globalThis, name)] as const);
  const values: Record<(typeof names)[number], unknown> = {
    window,
    document: window.document,
    navigator: window.navigator,
    localStorage: window.localStorage,
    sessionStorage: window.sessionStorage,
    location: window.location,
    matchMedia: window.matchMedia.bind(window),
  };
  for (const name of names) {
    Object.defineProperty(globalThis, name, { value: values[name], configurable: true, writable: true });
  }
  return async () => {
    for (const [name, descriptor] of saved) {
      if (descriptor) Object.defineProperty(globalThis, name, descriptor);
      else delete (globalThis as Record<string, unknown>)[name];
    }
    await window.happyDOM.close();
  };
}

export interface PrerenderOptions {
  /** The `web/` folder. */
  webRoot: string;
  serviceOrigin: string;
  /** The build's `define`s, so prebuilt pages see the same constants as the bundle. */
  defines: Record<string, string>;
}

/** Vite plugin: after the build, fills the prebuilt pages' `#app`. */
export function prerenderPages(options: PrerenderOptions): Plugin {
  let outDir = "";
  return {
    name: "quorix-prerender",
    apply: "build",
    configResolved(config) {
      outDir = config.build.outDir;
    },
    async closeBundle() {
      const server = await createServer({
        configFile: false,
        root: options.webRoot,
        logLevel: "error",
        appType: "custom",
        define: options.defines,
        esbuild: { jsx: "automatic", jsxImportSource: "preact" },
        server: { middlewareMode: true, hmr: false, ws: false },
        optimizeDeps: { noDiscovery: true, include: [] },
      });
      const restore = installDom(options.serviceOrigin + "/");
      try {
        const entry = (await server.ssrLoadModule(resolve(options.webRoot, "build/prerender-entry.tsx"))) as {
          PRERENDERED_PAGES: Record<string, unknown>;
          renderPage: (dir: string) => string;
        };
        for (const dir of Object.keys(entry.PRERENDERED_PAGES)) {
          const file = resolve(outDir, dir, "index.html");
          const html = await readFile(file, "utf8");
          if (!html.includes(APP_PLACEHOLDER)) throw new Error(`${file} has no empty #app element to fill`);
          await writeFile(file, html.replace(APP_PLACEHOLDER, `<div id="app">${entry.renderPage(dir)}</div>`));
        }
      } finally {
        await restore();
        await server.close();
      }
    },
  };
}
