import { createReadStream, promises as fs } from "node:fs";
import type { IncomingMessage, ServerResponse } from "node:http";
import path from "node:path";

/** Media types of the files a static web export holds. */
export const MEDIA_TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".htm": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json; charset=utf-8",
  ".webmanifest": "application/manifest+json; charset=utf-8",
  ".map": "application/json; charset=utf-8",
  ".txt": "text/plain; charset=utf-8",
  ".md": "text/markdown; charset=utf-8",
  ".xml": "application/xml; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".jpg": "image/jpeg",
  ".jpeg": "image/jpeg",
  ".gif": "image/gif",
  ".webp": "image/webp",
  ".avif": "image/avif",
  ".ico": "image/x-icon",
  ".woff": "font/woff",
  ".woff2": "font/woff2",
  ".ttf": "font/ttf",
  ".otf": "font/otf",
  ".wasm": "application/wasm",
  ".pdf": "application/pdf",
  ".zip": "application/zip",
  ".exe": "application/vnd.microsoft.portable-executable",
  ".sig": "application/octet-stream",
  ".minisig": "text/plain; charset=utf-8",
};

export function mediaType(file: string): string {
  return MEDIA_TYPES[path.extname(file).toLowerCase()] ?? "application/octet-stream";
}

/**
 * Serves a folder as a website: "/x" resolves to "x", then "x.html", then "x/index.html"; anything
 * else gets the folder's "404.html" (or a small built-in page) with status 404. Paths never leave
 * the folder: ".." segments, encoded separators and NUL bytes are refused.
 */
export class StaticSite {
  private readonly root: string;

  constructor(root: string) {
    this.root = path.resolve(root);
  }

  /** Finds the file for a URL path, or null. */
  async resolve(urlPath: string): Promise<string | null> {
    let decoded: string;
    try {
      decoded = decodeURIComponent(urlPath);
    } catch {
      return null;
    }
    if (decoded.includes("\0") || decoded.includes("\\")) return null;
    const parts = decoded.split("/").filter((part) => part.length > 0);
    if (parts.some((part) => part === ".." || part === ".")) return null;
    const base = path.join(this.root, ...parts);
    if (base !== this.root && !base.startsWith(this.root + path.sep)) return null;
    const candidates = decoded.endsWith("/") || parts.length === 0
      ? [path.join(base, "index.html")]
      : [base, `${base}.html`, path.join(base, "index.html")];
    const realRoot = await fs.realpath(this.root).catch(() => null);
    if (!realRoot) return null;
    for (const candidate of candidates) {
      try {
        // A link inside the folder must not lead out of it.
        const real = await fs.realpath(candidate);
        if (real !== realRoot && !real.startsWith(realRoot + path.sep)) continue;
        const stat = await fs.stat(real);
        if (stat.isFile()) return real;
      } catch {
        // Try the next form of the path.
      }
    }
    return null;
  }

  async serve(req: IncomingMessage, res: ServerResponse, urlPath: string): Promise<void> {
    const file = await this.resolve(urlPath);
    if (file) {
      await sendFile(req, res, file, 200, urlPath.startsWith("/_next/static/") ? "public, max-age=31536000, immutable" : "no-cache");
      return;
    }
    const notFoundPage = path.join(this.root, "404.html");
    try {
      await fs.access(notFoundPage);
      await sendFile(req, res, notFoundPage, 404, "no-cache");
    } catch {
      res.writeHead(404, { "Content-Type": "text/html; charset=utf-8" });
      res.end(req.method === "HEAD" ? undefined : NOT_FOUND_HTML);
    }
  }
}

const NOT_FOUND_HTML = `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>404 · QUORIX</title></head>
<body style="font-family:sans-serif;background:#0B0E16;color:#e5e7eb;display:grid;place-items:center;height:100vh;margin:0">
<main style="text-align:center"><h1>404</h1><p>Page not found · Страница не найдена</p><p><a style="color:#2DD4BF" href="/">QUORIX</a></p></main></body></html>`;

async function sendFile(req: IncomingMessage, res: ServerResponse, file: string, status: number, cacheControl: string): Promise<void> {
  const stat = await fs.stat(file);
  // "no-cache" means "ask again"; the validator lets an unchanged file be answered with 304.
  const etag = `W/"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}"`;
  if (status === 200 && req.headers["if-none-match"] === etag) {
    res.writeHead(304, { ETag: etag, "Cache-Control": cacheControl });
    res.end();
    return;
  }
  res.writeHead(status, {
    "Content-Type": mediaType(file),
    "Content-Length": String(stat.size),
    "Cache-Control": cacheControl,
    "X-Content-Type-Options": "nosniff",
    ...(status === 200 ? { ETag: etag, "Last-Modified": stat.mtime.toUTCString() } : {}),
  });
  if (req.method === "HEAD") {
    res.end();
    return;
  }
  await new Promise<void>((resolve) => {
    const stream = createReadStream(file);
    stream.on("error", () => {
      res.destroy();
      resolve();
    });
    stream.on("end", resolve);
    stream.pipe(res);
  });
}
