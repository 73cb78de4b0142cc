import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { describe, it } from "node:test";
import { startTestService } from "./helpers.ts";

function tempDir(t: { after(fn: () => unknown): void }, prefix: string): string {
  const dir = mkdtempSync(path.join(os.tmpdir(), prefix));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  return dir;
}

function write(root: string, files: Record<string, string>): void {
  for (const [relative, content] of Object.entries(files)) {
    mkdirSync(path.dirname(path.join(root, relative)), { recursive: true });
    writeFileSync(path.join(root, relative), content);
  }
}

describe("website", () => {
  it("resolves pages, answers unknown paths with the 404 page and sets media types and caching", async (t) => {
    const web = tempDir(t, "quorix-web-");
    const outside = tempDir(t, "quorix-outside-");
    write(web, {
      "index.html": "home", "login.html": "login page", "workspace/index.html": "workspace", "404.html": "not here",
      "_next/static/app-1a2b3c.js": "js", "fonts/manrope.woff2": "font", "manifest.webmanifest": "{}", "docs": "plain file",
    });
    write(outside, { "secret.html": "secret" });
    symlinkSync(path.join(outside, "secret.html"), path.join(web, "leak.html"));
    const s = await startTestService(t, { webDir: web });
    const cases: [string, number, string, string, string][] = [
      ["/", 200, "home", "text/html; charset=utf-8", "no-cache"],
      ["/login", 200, "login page", "text/html; charset=utf-8", "no-cache"],
      ["/workspace", 200, "workspace", "text/html; charset=utf-8", "no-cache"],
      ["/workspace/", 200, "workspace", "text/html; charset=utf-8", "no-cache"],
      ["/docs", 200, "plain file", "application/octet-stream", "no-cache"],
      ["/_next/static/app-1a2b3c.js", 200, "js", "text/javascript; charset=utf-8", "public, max-age=31536000, immutable"],
      ["/fonts/manrope.woff2", 200, "font", "font/woff2", "no-cache"],
      ["/manifest.webmanifest", 200, "{}", "application/manifest+json; charset=utf-8", "no-cache"],
      ["/nope", 404, "not here", "text/html; charset=utf-8", "no-cache"],
      ["/leak", 404, "not here", "text/html; charset=utf-8", "no-cache"],
      ["/%2e%2e/%2e%2e/etc/passwd", 404, "not here", "text/html; charset=utf-8", "no-cache"],
      ["/_next/static/missing.js", 404, "not here", "text/html; charset=utf-8", "no-cache"],
    ];
    for (const [url, status, body, type, cache] of cases) {
      const answer = await fetch(`${s.url}${url}`);
      assert.deepEqual([answer.status, await answer.text(), answer.headers.get("content-type"), answer.headers.get("cache-control")], [status, body, type, cache], url);
    }
    const page = await fetch(`${s.url}/login`);
    const again = await fetch(`${s.url}/login`, { headers: { "if-none-match": page.headers.get("etag")! } });
    assert.equal(again.status, 304);
    assert.equal((await fetch(`${s.url}/api/nope`)).status, 404);
  });
});

describe("downloads", () => {
  it("answers 204 until a release is published, then serves the manifest and installers", async (t) => {
    const releases = tempDir(t, "quorix-releases-");
    const outside = tempDir(t, "quorix-outside-");
    write(outside, { "private.key": "secret" });
    symlinkSync(path.join(outside, "private.key"), path.join(releases, "key.sig"));
    const s = await startTestService(t, { releasesDir: releases });
    const none = await fetch(`${s.url}/downloads/latest.json`);
    assert.equal(none.status, 204);

    const manifest = { version: "0.9.37", pub_date: "2026-12-01T00:00:00Z", platforms: { "windows-x86_64": { url: `${s.url}/downloads/quorix-0.9.37.exe`, signature: "c2ln" } } };
    write(releases, { "latest.json": JSON.stringify(manifest), "quorix-0.9.37.exe": "MZ installer", "quorix-0.9.37.exe.sig": "c2ln", ".hidden": "x", "sub/inner.exe": "x" });
    const latest = await fetch(`${s.url}/downloads/latest.json`);
    assert.equal(latest.status, 200);
    assert.equal(latest.headers.get("content-type"), "application/json; charset=utf-8");
    assert.deepEqual(await latest.json(), manifest);
    const installer = await fetch(`${s.url}/downloads/quorix-0.9.37.exe`);
    assert.deepEqual([installer.status, installer.headers.get("content-length"), installer.headers.get("content-type"), await installer.text()], [200, "12", "application/octet-stream", "MZ installer"]);
    const head = await fetch(`${s.url}/downloads/quorix-0.9.37.exe`, { method: "HEAD" });
    assert.deepEqual([head.status, head.headers.get("content-length")], [200, "12"]);

    for (const url of ["/downloads/key.sig", "/downloads/.hidden", "/downloads/sub%2Finner.exe", "/downloads/..%2F..%2Fetc%2Fpasswd", "/downloads/missing.exe"]) {
      assert.equal((await fetch(`${s.url}${url}`)).status, 404, url);
    }
  });

  it("has nothing to publish without a releases folder", async (t) => {
    const s = await startTestService(t);
    assert.equal((await fetch(`${s.url}/downloads/latest.json`)).status, 204);
    assert.equal((await fetch(`${s.url}/downloads/quorix-windows.exe`)).status, 404);
  });
});
