import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, symlinkSync, writeFileSync, existsSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { describe, it } from "node:test";
import { startTestService, type TestService } from "./helpers.ts";

async function projectWithFiles(s: TestService, token: string, name: string, files: Record<string, string>): Promise<{ dir: string; slug: string; fsPath: string }> {
  const created = await s.api("POST", "/api/projects", { token, body: { name } });
  assert.equal(created.status, 200);
  const dir: string = created.body.project_dir;
  const slug = dir.split("/").pop()!;
  const fsPath = path.join(s.dataDir, "workspace", slug);
  for (const [relative, content] of Object.entries(files)) {
    mkdirSync(path.dirname(path.join(fsPath, relative)), { recursive: true });
    writeFileSync(path.join(fsPath, relative), content);
  }
  return { dir, slug, fsPath };
}

describe("workspace files", () => {
  it("lists only the user's own project files, reads and writes them", async (t) => {
    const s = await startTestService(t);
    const alice = await s.signUp();
    const bob = await s.signUp();
    const mine = await projectWithFiles(s, alice, "Alpha", { "src/main.py": "print('hi')\n", "README.md": "# Alpha\n", ".git/config": "[core]\n", "node_modules/x/index.js": "" });
    await projectWithFiles(s, bob, "Bravo", { "secret.txt": "bob only" });

    const list = await s.api("GET", "/api/workspace/files", { token: alice });
    assert.equal(list.status, 200);
    assert.deepEqual(list.body.map((entry: { path: string; type: string }) => `${entry.type} ${entry.path}`), [
      `dir ${mine.slug}`, `dir ${mine.slug}/src`, `file ${mine.slug}/README.md`, `file ${mine.slug}/src/main.py`,
    ]);
    assert.equal(list.body.find((entry: { path: string }) => entry.path.endsWith("main.py")).size, 12);

    const read = await s.api("GET", `/api/workspace/file?path=${encodeURIComponent(`${mine.slug}/src/main.py`)}`, { token: alice });
    assert.deepEqual([read.status, read.body.content], [200, "print('hi')\n"]);
    const viaPrefix = await s.api("GET", `/api/workspace/file?path=${encodeURIComponent(`/workspace/${mine.slug}/README.md`)}`, { token: alice });
    assert.equal(viaPrefix.body.content, "# Alpha\n");

    const write = await s.api("POST", "/api/workspace/file", { token: alice, body: { path: `${mine.slug}/src/new/deep.py`, content: "x = 1\n" } });
    assert.equal(write.status, 200);
    assert.equal(readFileSync(path.join(mine.fsPath, "src/new/deep.py"), "utf8"), "x = 1\n");
    const overwrite = await s.api("POST", "/api/workspace/file", { token: alice, body: { path: `${mine.slug}/src/main.py`, content: "" } });
    assert.equal(overwrite.status, 200);
    assert.equal(readFileSync(path.join(mine.fsPath, "src/main.py"), "utf8"), "");
  });

  it("refuses paths that leave the user's project folders", async (t) => {
    const s = await startTestService(t);
    const alice = await s.signUp();
    const bob = await s.signUp();
    const mine = await projectWithFiles(s, alice, "Alpha", { "a.txt": "a" });
    const theirs = await projectWithFiles(s, bob, "Bravo", { "secret.txt": "bob only" });
    const outside = mkdtempSync(path.join(os.tmpdir(), "quorix-outside-"));
    writeFileSync(path.join(outside, "loot.txt"), "outside");
    t.after(() => import("node:fs").then((fs) => fs.rmSync(outside, { recursive: true, force: true })));
    symlinkSync(outside, path.join(mine.fsPath, "escape-dir"));
    symlinkSync(path.join(outside, "loot.txt"), path.join(mine.fsPath, "escape-file"));

    const cases: [string, number, string][] = [
      [`${mine.slug}/../${theirs.slug}/secret.txt`, 422, "path: must not contain . or .. segments"],
      [`${theirs.slug}/secret.txt`, 404, "not_found"],
      ["/etc/passwd", 404, "not_found"],
      [`${mine.slug}\\..\\x`, 422, "path: must be a relative path with / separators"],
      [`${mine.slug}/escape-file`, 422, "path: leads outside the project folder"],
      [`${mine.slug}/escape-dir/loot.txt`, 422, "path: leads outside the project folder"],
      [".scratch/x", 404, "not_found"],
    ];
    for (const [given, status, detail] of cases) {
      const read = await s.api("GET", `/api/workspace/file?path=${encodeURIComponent(given)}`, { token: alice });
      assert.deepEqual([read.status, read.body.detail], [status, detail], `read ${given}`);
      const write = await s.api("POST", "/api/workspace/file", { token: alice, body: { path: given, content: "pwned" } });
      assert.deepEqual([write.status, write.body.detail], [status, detail], `write ${given}`);
    }
    assert.equal(readFileSync(path.join(outside, "loot.txt"), "utf8"), "outside");
    assert.equal(existsSync(path.join(outside, "pwned")), false);

    for (const gitPath of [".git/config", ".GIT/hooks/pre-commit", "sub/.git./config"]) {
      const write = await s.api("POST", "/api/workspace/file", { token: alice, body: { path: `${mine.slug}/${gitPath}`, content: "[core]\n\tfsmonitor = evil" } });
      assert.deepEqual([write.status, write.body.detail], [422, "path: must not be inside .git"], gitPath);
    }
    const folderWrite = await s.api("POST", "/api/workspace/file", { token: alice, body: { path: mine.slug, content: "x" } });
    assert.deepEqual([folderWrite.status, folderWrite.body.detail], [422, "path: must name a file inside the project"]);
    const noContent = await s.api("POST", "/api/workspace/file", { token: alice, body: { path: `${mine.slug}/b.txt` } });
    assert.deepEqual([noContent.status, noContent.body.detail], [422, "content: required"]);
    const missing = await s.api("GET", `/api/workspace/file?path=${encodeURIComponent(`${mine.slug}/nope.txt`)}`, { token: alice });
    assert.equal(missing.status, 404);
    writeFileSync(path.join(mine.fsPath, "big.bin"), Buffer.alloc((2 << 20) + 1));
    const big = await s.api("GET", `/api/workspace/file?path=${encodeURIComponent(`${mine.slug}/big.bin`)}`, { token: alice });
    assert.deepEqual([big.status, big.body.detail], [413, "file_too_large"]);
    writeFileSync(path.join(mine.fsPath, "image.png"), Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x00, 0x01]));
    writeFileSync(path.join(mine.fsPath, "latin1.txt"), Buffer.from([0x63, 0x61, 0x66, 0xe9]));
    for (const name of ["image.png", "latin1.txt"]) {
      const binary = await s.api("GET", `/api/workspace/file?path=${encodeURIComponent(`${mine.slug}/${name}`)}`, { token: alice });
      assert.deepEqual([binary.status, binary.body.detail], [415, "binary_file"], name);
    }
    assert.equal((await s.api("GET", "/api/workspace/files")).status, 401);
  });
});

describe("inline edit", () => {
  it("rewrites the selection by the documented verbs", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const cases: [string, string, string, string][] = [
      ["src/a.py", "count = 1\nprint(count)\nrecount = 2", "rename count to total", "total = 1\nprint(total)\nrecount = 2"],
      ["src/a.ts", "  let a = 1;\n\n  a++;", "comment this out", "  // let a = 1;\n\n  // a++;"],
      ["src/a.py", "# x = 1\n  # y = 2", "uncomment", "x = 1\n  y = 2"],
      ["notes.txt", "b\nc\na", "sort lines", "a\nb\nc"],
      ["a.js", "\tfoo();   \n", "format", "    foo();\n"],
      ["a.js", "Hello", "в верхний регистр", "HELLO"],
      ["src/a.py", "    return x", "handle None input", "    # AI: handle None input\n    return x"],
      ["page.html", "<p>x</p>", "переименуй p в div", "<div>x</div>"],
      ["a.go", "x := 1\r\ny := 2", "comment", "// x := 1\r\n// y := 2"],
    ];
    for (const [file, code, instruction, expected] of cases) {
      const answer = await s.api("POST", "/api/workspace/inline-edit", { token, body: { file_path: file, selected_code: code, instruction } });
      assert.equal(answer.status, 200);
      assert.equal(answer.body.code, expected, instruction);
      assert.equal(answer.body.model, "quorix-coder-s");
    }
    const blank = await s.api("POST", "/api/workspace/inline-edit", { token, body: { file_path: "a.py", selected_code: "x", instruction: "   " } });
    assert.deepEqual([blank.status, blank.body.detail], [422, "instruction: must not be empty"]);
  });
});
