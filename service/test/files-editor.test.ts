/**
 * What the editor needs of a server project beyond plain reads and writes: reads exact enough to
 * save back unchanged, saves that refuse to overwrite a file changed on disk, one folder at a time
 * with .gitignore honoured, the project's file names, search in files, and file changes.
 */
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { startTestService, type TestService } from "./helpers.ts";

const sha = (data: Buffer | string) => createHash("sha256").update(data).digest("hex");

let s: TestService;
let token: string;
let slug: string;
let root: string;

function put(relative: string, data: Buffer | string): void {
  mkdirSync(path.dirname(path.join(root, relative)), { recursive: true });
  writeFileSync(path.join(root, relative), data);
}

const get = (url: string) => s.api("GET", "/api" + url, { token });
const post = (url: string, body: unknown) => s.api("POST", "/api" + url, { token, body });
const q = (value: string) => encodeURIComponent(value);

describe("editor files on the service", () => {
  const cleanups: (() => unknown)[] = [];
  after(async () => {
    for (const cleanup of cleanups) await cleanup();
  });
  before(async () => {
    s = await startTestService({ after: (fn: () => unknown) => cleanups.push(fn) });
    token = await s.signUp();
    const created = await s.api("POST", "/api/projects", { token, body: { name: "Editor" } });
    slug = (created.body.project_dir as string).split("/").pop()!;
    root = path.join(s.dataDir, "workspace", slug);
    put(".gitignore", "dist/\n*.log\n");
    put(".github/workflows/ci.yml", "on: push\n");
    put(".git/config", "[core]\n");
    put("dist/bundle.js", "greet()\n");
    put("src/app.log", "greet in a log\n");
    put("src/main.py", "def greet():\n    return 'Hello'\n");
    put("docs/crlf.md", "greet one\r\nGREET two\r\n");
  });

  it("reads the text exactly, byte-order mark and CR LF included, with its hash, and saves it back unchanged", async () => {
    const bytes = Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from("a\r\nb\r\n")]);
    put("bom.txt", bytes);
    const read = await get(`/workspace/file?path=${q(`${slug}/bom.txt`)}`);
    assert.equal(read.status, 200);
    assert.equal(read.body.content, "\ufeffa\r\nb\r\n");
    assert.equal(read.body.sha256, sha(bytes));
    const saved = await post("/workspace/file", { path: `${slug}/bom.txt`, content: read.body.content, expected_sha256: read.body.sha256 });
    assert.equal(saved.status, 200);
    assert.deepEqual(readFileSync(path.join(root, "bom.txt")), bytes);
    assert.equal(saved.body.sha256, sha(bytes));
  });

  it("refuses a save over a file changed or removed on disk since it was read, and writes nothing", async () => {
    put("notes.txt", "v1\n");
    const read = await get(`/workspace/file?path=${q(`${slug}/notes.txt`)}`);
    put("notes.txt", "changed elsewhere\n");
    const stale = await post("/workspace/file", { path: `${slug}/notes.txt`, content: "mine\n", expected_sha256: read.body.sha256 });
    assert.deepEqual([stale.status, stale.body.detail], [409, { code: "file_changed", sha256: sha("changed elsewhere\n") }]);
    assert.equal(readFileSync(path.join(root, "notes.txt"), "utf8"), "changed elsewhere\n");

    rmSync(path.join(root, "notes.txt"));
    const gone = await post("/workspace/file", { path: `${slug}/notes.txt`, content: "mine\n", expected_sha256: read.body.sha256 });
    assert.deepEqual([gone.status, gone.body.detail], [409, { code: "file_changed", sha256: null }]);
    assert.equal(existsSync(path.join(root, "notes.txt")), false);

    const fresh = await post("/workspace/file", { path: `${slug}/notes.txt`, content: "new\n", expected_sha256: null });
    assert.equal(fresh.status, 200);
    const clash = await post("/workspace/file", { path: `${slug}/notes.txt`, content: "again\n", expected_sha256: null });
    assert.equal(clash.status, 409);
    const overwrite = await post("/workspace/file", { path: `${slug}/notes.txt`, content: "forced\n" });
    assert.equal(overwrite.status, 200);
    assert.equal(readFileSync(path.join(root, "notes.txt"), "utf8"), "forced\n");
  });

  it("lists one folder at a time, hiding only .git and marking what .gitignore names", async () => {
    const top = await get(`/workspace/folder?path=${q(slug)}`);
    assert.equal(top.status, 200);
    const shown = (body: { entries: { name: string; type: string; ignored?: boolean; path: string }[] }) =>
      body.entries.map((entry) => `${entry.type} ${entry.name}${entry.ignored ? " (ignored)" : ""}`);
    assert.deepEqual(shown(top.body).filter((line: string) => !line.includes("bom.txt") && !line.includes("notes.txt")), [
      "dir .github", "dir dist (ignored)", "dir docs", "dir src", "file .gitignore",
    ]);
    const src = await get(`/workspace/folder?path=${q(`${slug}/src`)}`);
    assert.deepEqual(shown(src.body), ["file app.log (ignored)", "file main.py"]);
    assert.equal(src.body.entries[1].path, `${slug}/src/main.py`);
    assert.equal((await get(`/workspace/folder?path=${q(`${slug}/nowhere`)}`)).status, 422);
  });

  it("lists the project's files for quick open and searches them, leaving out ignored ones", async () => {
    const files = await get(`/workspace/project-files?path=${q(slug)}`);
    assert.deepEqual(files.body.files.filter((file: string) => !/bom|notes/.test(file)), [
      `${slug}/.github/workflows/ci.yml`, `${slug}/docs/crlf.md`, `${slug}/src/main.py`, `${slug}/.gitignore`,
    ]);
    const cases: [string, Record<string, string>, string[]][] = [
      ["greet", {}, [`${slug}/docs/crlf.md:1:1 greet one`, `${slug}/docs/crlf.md:2:1 GREET two`, `${slug}/src/main.py:1:5 def greet():`]],
      ["greet", { case: "1" }, [`${slug}/docs/crlf.md:1:1 greet one`, `${slug}/src/main.py:1:5 def greet():`]],
      ["^GREET\\b", { regex: "1", case: "1" }, [`${slug}/docs/crlf.md:2:1 GREET two`]],
      ["gre.t", {}, []],
    ];
    for (const [query, flags, expected] of cases) {
      const params = new URLSearchParams({ path: slug, q: query, ...flags });
      const found = await get(`/workspace/search?${params}`);
      assert.equal(found.status, 200, query);
      const lines = found.body.files.flatMap((file: { path: string; matches: { line: number; column: number; preview: string }[] }) =>
        file.matches.map((m) => `${file.path}:${m.line}:${m.column} ${m.preview}`));
      assert.deepEqual(lines, expected, `${query} ${JSON.stringify(flags)}`);
    }
    const bad = await get(`/workspace/search?${new URLSearchParams({ path: slug, q: "(", regex: "1" })}`);
    assert.equal(bad.status, 422);
  });

  it("makes, renames and deletes entries without replacing one or leaving the project", async (t) => {
    assert.equal((await post("/workspace/entry", { path: `${slug}/new/file.txt`, type: "file" })).status, 200);
    assert.equal(readFileSync(path.join(root, "new/file.txt"), "utf8"), "");
    assert.deepEqual([(await post("/workspace/entry", { path: `${slug}/src/main.py`, type: "file" })).status], [409]);
    assert.match(readFileSync(path.join(root, "src/main.py"), "utf8"), /greet/);
    assert.equal((await post("/workspace/entry", { path: `${slug}/pkg`, type: "dir" })).status, 200);
    assert.equal((await post("/workspace/rename", { path: `${slug}/new/file.txt`, to: `${slug}/pkg/moved.txt` })).status, 200);
    assert.equal(existsSync(path.join(root, "pkg/moved.txt")), true);
    assert.equal((await post("/workspace/rename", { path: `${slug}/pkg/moved.txt`, to: `${slug}/src/main.py` })).status, 409);
    assert.equal((await post("/workspace/rename", { path: `${slug}/pkg`, to: `${slug}/pkg/inner` })).status, 422);

    const outside = mkdtempSync(path.join(os.tmpdir(), "quorix-outside-"));
    t.after(() => rmSync(outside, { recursive: true, force: true }));
    writeFileSync(path.join(outside, "keep.txt"), "keep");
    symlinkSync(outside, path.join(root, "pkg", "out"));
    for (const [url, body] of [
      ["/workspace/entry", { path: `${slug}/pkg/out/x.txt`, type: "file" }],
      ["/workspace/entry", { path: `${slug}/.git/hooks/pre-commit`, type: "file" }],
      ["/workspace/rename", { path: `${slug}/pkg/moved.txt`, to: `${slug}/pkg/out/moved.txt` }],
      ["/workspace/delete", { path: `${slug}/pkg/out/keep.txt` }],
      ["/workspace/delete", { path: slug }],
    ] as const) {
      assert.equal((await post(url, body)).status, 422, JSON.stringify(body));
    }
    // The folder goes with the link inside it, and the link's target stays.
    assert.equal((await post("/workspace/delete", { path: `${slug}/pkg` })).status, 200);
    assert.equal(existsSync(path.join(root, "pkg")), false);
    assert.equal(readFileSync(path.join(outside, "keep.txt"), "utf8"), "keep");
  });
});
