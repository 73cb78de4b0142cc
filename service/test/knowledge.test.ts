import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { describe, it } from "node:test";
import { chunkText } from "../src/areas/knowledge.ts";
import { startTestService } from "./helpers.ts";

describe("knowledge base", () => {
  it("indexes a project's text files and answers from the best chunks", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const project = (await s.api("POST", "/api/projects", { token, body: { name: "Shop" } })).body;
    const root = path.join(s.dataDir, "workspace", project.project_dir.split("/").pop());
    const files: Record<string, string> = {
      "billing/invoice.py": "def create_invoice(order):\n    \"\"\"Builds the invoice PDF for an order.\"\"\"\n    return render_pdf(order)\n",
      "auth/login.py": "def login(user, password):\n    return check_password(user, password)\n",
      "docs/README.md": "# Shop\nThe shop sells tea. Refunds are handled by support within 14 days.\n",
      "logo.png": "\u0000PNG binary",
      "node_modules/lib/invoice.js": "invoice invoice invoice",
    };
    for (const [relative, content] of Object.entries(files)) {
      mkdirSync(path.dirname(path.join(root, relative)), { recursive: true });
      writeFileSync(path.join(root, relative), content);
    }
    const before = await s.api("GET", `/api/projects/knowledge/status?project_dir=${encodeURIComponent(project.project_dir)}`, { token });
    assert.deepEqual([before.status, before.body.indexed], [200, false]);

    const indexed = await s.api("POST", "/api/projects/knowledge/index", { token, body: { project_dir: project.project_dir } });
    assert.equal(indexed.status, 200);
    // Three text files, one chunk each; the binary file and node_modules stay out.
    assert.deepEqual([indexed.body.files, indexed.body.chunks], [3, 3]);
    const after = await s.api("GET", `/api/projects/knowledge/status?project_dir=${encodeURIComponent(project.project_dir)}`, { token });
    assert.deepEqual([after.body.indexed, after.body.files, after.body.chunks], [true, 3, 3]);

    const ask = await s.api("POST", "/api/projects/knowledge/ask", { token, body: { query: "How is an invoice created?", project_dir: project.project_dir } });
    assert.equal(ask.status, 200);
    assert.equal(ask.body.sources[0].file_path, "billing/invoice.py");
    assert.ok(!ask.body.sources.some((source: { file_path: string }) => source.file_path.includes("node_modules")));
    assert.match(ask.body.answer, /billing\/invoice\.py/);
    assert.match(ask.body.answer, /def create_invoice\(order\)/);

    const refunds = await s.api("POST", "/api/projects/knowledge/ask", { token, body: { query: "refunds", project_dir: project.project_dir } });
    assert.deepEqual(refunds.body.sources.map((source: { file_path: string }) => source.file_path), ["docs/README.md"]);
    const nothing = await s.api("POST", "/api/projects/knowledge/ask", { token, body: { query: "kubernetes", project_dir: project.project_dir } });
    assert.deepEqual(nothing.body.sources, []);
    // Query syntax of the full-text engine is plain text here, never an error.
    const syntax = await s.api("POST", "/api/projects/knowledge/ask", { token, body: { query: "\"invoice\" AND NOT (login* OR", project_dir: project.project_dir } });
    assert.equal(syntax.status, 200);

    // Indexing again replaces the index: a removed topic is gone from the answers.
    writeFileSync(path.join(root, "docs/README.md"), "# Shop\nNothing about money here.\n");
    await s.api("POST", "/api/projects/knowledge/index", { token, body: { project_dir: project.project_dir } });
    const stale = await s.api("POST", "/api/projects/knowledge/ask", { token, body: { query: "refunds", project_dir: project.project_dir } });
    assert.deepEqual(stale.body.sources, []);
  });

  it("keeps each user to their own projects", async (t) => {
    const s = await startTestService(t);
    const alice = await s.signUp();
    const bob = await s.signUp();
    const project = (await s.api("POST", "/api/projects", { token: alice, body: { name: "Private" } })).body;
    const cases: [string, string, unknown, number, string][] = [
      ["bob asks about alice's project", bob, { project_dir: project.project_dir, query: "x" }, 404, "not_found"],
      ["a folder above the workspace", alice, { project_dir: "/workspace/../etc", query: "x" }, 422, "project_dir: must not contain . or .. segments"],
      ["an unregistered local folder", alice, { project_dir: "/etc", query: "x" }, 404, "not_found"],
      ["a sub-folder", alice, { project_dir: `${project.project_dir}/src`, query: "x" }, 422, "project_dir: must be a project folder"],
      ["no question", alice, { project_dir: project.project_dir }, 422, "query: required"],
    ];
    for (const [what, token, body, status, detail] of cases) {
      const answer = await s.api("POST", "/api/projects/knowledge/ask", { token, body });
      assert.deepEqual([answer.status, answer.body.detail], [status, detail], what);
    }
    const index = await s.api("POST", "/api/projects/knowledge/index", { token: bob, body: { project_dir: project.project_dir } });
    assert.equal(index.status, 404);
  });

  it("reads no folder outside the account's own project folders, whatever a local project names", async (t) => {
    const s = await startTestService(t);
    const alice = await s.signUp();
    const bob = await s.signUp();
    const folderOf = (project: { project_dir: string }, service = s) => path.join(service.dataDir, "workspace", project.project_dir.split("/").pop()!);
    const secret = folderOf((await s.api("POST", "/api/projects", { token: alice, body: { name: "Payroll" } })).body);
    writeFileSync(path.join(secret, "secrets.md"), "The payroll password is hunter2\n");
    const own = folderOf((await s.api("POST", "/api/projects", { token: bob, body: { name: "Bob's" } })).body);
    mkdirSync(path.join(own, "docs"));
    writeFileSync(path.join(own, "docs", "payroll.md"), "Payroll runs on the 25th\n");
    symlinkSync(secret, path.join(own, "peek"));
    const outside = mkdtempSync(path.join(os.tmpdir(), "quorix-local-kb-"));
    t.after(() => rmSync(outside, { recursive: true, force: true }));
    writeFileSync(path.join(outside, "notes.md"), "The payroll script lives in ops/deploy.sh\n");

    const cases: [string, string, number, unknown][] = [
      ["another account's project folder", secret, 400, "local_project"],
      ["a link in bob's own folder that leads to it", path.join(own, "peek"), 400, "local_project"],
      ["the same folder spelled with a step back", `${own}/../${path.basename(secret)}`, 400, "local_project"],
      ["a folder of this computer outside the workspace", outside, 400, "local_project"],
      ["a missing folder inside bob's own folder", path.join(own, "gone"), 404, "folder_missing"],
      ["a folder inside bob's own project folder", path.join(own, "docs"), 200, ["payroll.md"]],
    ];
    for (const [what, folder, status, want] of cases) {
      await s.api("POST", "/api/projects", { token: bob, body: { name: "Local", local: true, folder_path: folder } });
      const ask = await s.api("POST", "/api/projects/knowledge/ask", { token: bob, body: { query: "payroll password", project_dir: folder } });
      const index = await s.api("POST", "/api/projects/knowledge/index", { token: bob, body: { project_dir: folder } });
      const known = await s.api("GET", `/api/projects/knowledge/status?project_dir=${encodeURIComponent(folder)}`, { token: bob });
      assert.deepEqual([ask.status, index.status, known.status], [status, status, status], what);
      if (status === 200) assert.deepEqual(ask.body.sources.map((source: { file_path: string }) => source.file_path), want, what);
      else assert.deepEqual([ask.body.detail, index.body.detail, known.body.detail], [want, want, want], what);
      assert.ok(!JSON.stringify(ask.body).includes("hunter2"), what);
    }
    const chunks = s.service.ctx.db.prepare("SELECT body FROM kb_chunks").all() as { body: string }[];
    assert.ok(chunks.every((chunk) => !chunk.body.includes("hunter2") && !chunk.body.includes("ops/deploy.sh")), "nothing of the refused folders was stored");

    // A public service's disk is not the person's computer: no local project is read there.
    const pub = await startTestService(t, { allowPublic: true });
    const carol = await pub.signUp();
    const inside = path.join(folderOf((await pub.api("POST", "/api/projects", { token: carol, body: { name: "Carol's" } })).body, pub), "docs");
    mkdirSync(inside);
    await pub.api("POST", "/api/projects", { token: carol, body: { name: "Local", local: true, folder_path: inside } });
    const answer = await pub.api("POST", "/api/projects/knowledge/ask", { token: carol, body: { query: "x", project_dir: inside } });
    assert.deepEqual([answer.status, answer.body.detail], [400, "local_project"]);
  });

  it("forgets a deleted project's index", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const old = (await s.api("POST", "/api/projects", { token, body: { name: "Reused" } })).body;
    writeFileSync(path.join(s.dataDir, "workspace", old.project_dir.split("/").pop(), "old.md"), "old words\n");
    assert.equal((await s.api("POST", "/api/projects/knowledge/index", { token, body: { project_dir: old.project_dir } })).body.chunks, 1);
    await s.api("DELETE", `/api/projects/${old.project_id}`, { token });
    const fresh = (await s.api("POST", "/api/projects", { token, body: { name: "Reused" } })).body;
    assert.equal(fresh.project_dir, old.project_dir);
    const status = await s.api("GET", `/api/projects/knowledge/status?project_dir=${encodeURIComponent(fresh.project_dir)}`, { token });
    assert.equal(status.body.indexed, false);
    await s.api("POST", "/api/projects/knowledge/index", { token, body: { project_dir: fresh.project_dir } });
    const db = s.service.ctx.db;
    assert.deepEqual(db.prepare("SELECT project_dir FROM kb_sets").all(), [{ project_dir: `${fresh.project_dir}#${fresh.project_id}` }]);
    assert.deepEqual(db.prepare("SELECT COUNT(*) AS n FROM kb_chunks").get(), { n: 0 });
  });

  it("cuts long files into line runs with their line numbers", () => {
    const text = Array.from({ length: 95 }, (_, i) => `line ${i + 1}`).join("\n");
    assert.deepEqual(chunkText(text).map((chunk) => [chunk.start, chunk.end]), [[1, 40], [41, 80], [81, 95]]);
    const wide = Array.from({ length: 4 }, () => "x".repeat(1000)).join("\n");
    assert.deepEqual(chunkText(wide).map((chunk) => [chunk.start, chunk.end]), [[1, 2], [3, 4]]);
    assert.deepEqual(chunkText("\n\n\n"), []);
  });
});
