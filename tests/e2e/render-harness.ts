/**
 * Serves the renderer's test page (built in memory from the real renderer) on one origin and an
 * "outside" server on another, recording every request each receives.
 */
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { buildCorpusPage } from "../../web/app/workspace/render/tests/corpus-page.build.ts";
import { SITE_ROOT, startStaticServer, type StaticServer } from "./static-server.ts";

export interface RenderPageServers {
  page: StaticServer;
  outside: StaticServer;
  close(): Promise<void>;
}

export async function startRenderPage(theme: "dark" | "light" = "dark"): Promise<RenderPageServers> {
  const files = await buildCorpusPage(theme);
  const page = await startStaticServer({
    override: async (_req, res, url) => {
      const send = (type: string, body: string | Buffer) => res.writeHead(200, { "Content-Type": type }).end(body);
      if (url.pathname === "/") send("text/html; charset=utf-8", files.html);
      else if (url.pathname === "/corpus.js") send("text/javascript; charset=utf-8", files.js);
      else if (url.pathname === "/corpus.css") send("text/css; charset=utf-8", files.css);
      else if (url.pathname.startsWith("/fonts/")) {
        try {
          send("font/woff2", await readFile(join(SITE_ROOT, url.pathname)));
        } catch {
          res.writeHead(404).end();
        }
      } else res.writeHead(404).end();
      return true;
    },
  });
  const outside = await startStaticServer({
    override: (_req, res) => {
      res.writeHead(404).end();
      return true;
    },
  });
  return {
    page,
    outside,
    close: async () => {
      await page.close();
      await outside.close();
    },
  };
}
