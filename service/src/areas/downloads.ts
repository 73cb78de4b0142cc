import { createReadStream, promises as fs } from "node:fs";
import path from "node:path";
import type { Area } from "../context.ts";
import { notFound } from "../http/errors.ts";
import { Reply, type Req } from "../http/router.ts";
import { mediaType } from "../http/static.ts";

/** File names a release folder may serve: one plain segment, no hidden files. */
const RELEASE_FILE = /^[A-Za-z0-9_-][A-Za-z0-9._-]{0,200}$/;

/**
 * Published releases from the `--releases` folder: "/downloads/latest.json" (the updater's
 * manifest; 204 while there is none) and the installer files beside it. Only regular files whose
 * real path is directly inside the folder are served.
 */
export const downloadsArea: Area = {
  name: "downloads",
  register(ctx) {
    const folder = ctx.options.releasesDir ? path.resolve(ctx.options.releasesDir) : null;

    const locate = async (name: string): Promise<{ file: string; size: number } | null> => {
      if (!folder || !RELEASE_FILE.test(name)) return null;
      try {
        const root = await fs.realpath(folder);
        const file = await fs.realpath(path.join(root, name));
        if (path.dirname(file) !== root) return null;
        const stat = await fs.stat(file);
        return stat.isFile() ? { file, size: stat.size } : null;
      } catch {
        return null;
      }
    };

    // Installers and signatures are bytes to save, whatever their extension says.
    const send = async (req: Req, found: { file: string; size: number }, type: string): Promise<void> => {
      const res = req.res;
      res.writeHead(200, { "Content-Type": type, "Content-Length": String(found.size), "Cache-Control": "no-cache" });
      if (req.method === "HEAD") {
        res.end();
        return;
      }
      await new Promise<void>((resolve) => {
        const stream = createReadStream(found.file);
        stream.on("error", () => {
          res.destroy();
          resolve();
        });
        res.on("close", () => {
          stream.destroy();
          resolve();
        });
        stream.on("end", resolve);
        stream.pipe(res);
      });
    };

    ctx.router.add("GET", "/downloads/latest.json", async (req) => {
      const found = await locate("latest.json");
      // The updater reads 204 as "no update", which is the truth while nothing is published.
      if (!found) return new Reply(204, "", { "Cache-Control": "no-store" }, "application/json");
      await send(req, found, mediaType(found.file));
      return undefined;
    }, { auth: "none" });

    ctx.router.add("GET", "/downloads/:name", async (req) => {
      const found = await locate(req.params.name!);
      if (!found) throw notFound();
      await send(req, found, "application/octet-stream");
      return undefined;
    }, { auth: "none" });
  },
};
