import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { describe, it } from "node:test";
import { buildTree } from "../src/projectmap/snapshot.ts";
import { startTestService, waitFor, waitForStatus, type TestService } from "./helpers.ts";

function git(dir: string, ...args: string[]): string {
  return execFileSync("git", ["-C", dir, ...args], {
    encoding: "utf8",
    env: {
      PATH: process.env.PATH, HOME: dir, GIT_CONFIG_NOSYSTEM: "1", GIT_CONFIG_GLOBAL: "/dev/null",
      GIT_AUTHOR_NAME: "T", GIT_AUTHOR_EMAIL: "t@example.com", GIT_COMMITTER_NAME: "T", GIT_COMMITTER_EMAIL: "t@example.com",
    },
  }).trim();
}

function commit(dir: string, message: string, date: string): void {
  execFileSync("git", ["-C", dir, "-c", "commit.gpgsign=false", "commit", "-q", "-m", message], {
    env: {
      PATH: process.env.PATH, HOME: dir, GIT_CONFIG_NOSYSTEM: "1", GIT_CONFIG_GLOBAL: "/dev/null", GIT_AUTHOR_DATE: date, GIT_COMMITTER_DATE: date,
      GIT_AUTHOR_NAME: "T", GIT_AUTHOR_EMAIL: "t@example.com", GIT_COMMITTER_NAME: "T", GIT_COMMITTER_EMAIL: "t@example.com",
    },
  });
}

async function makeProject(s: TestService, token: string, name: string): Promise<{ id: string; dir: string; fsPath: string }> {
  const created = (await s.api("POST", "/api/projects", { token, body: { name } })).body;
  return { id: created.project_id, dir: created.project_dir, fsPath: path.join(s.dataDir, "workspace", created.project_dir.split("/").pop()) };
}

describe("architecture snapshot", () => {
  it("describes a small git repository field by field", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const project = await makeProject(s, token, "Tea Shop");
    mkdirSync(path.join(project.fsPath, "src/api"), { recursive: true });
    writeFileSync(path.join(project.fsPath, "README.md"), "# Tea\n");
    writeFileSync(path.join(project.fsPath, "src/app.py"), "print(1)\n");
    writeFileSync(path.join(project.fsPath, "src/api/routes.py"), "ROUTES = []\n");
    git(project.fsPath, "init", "-q", "-b", "main");
    git(project.fsPath, "add", "README.md");
    commit(project.fsPath, "First commit", "2026-01-02T10:00:00+00:00");
    git(project.fsPath, "add", "src");
    commit(project.fsPath, "Add the app", "2026-01-03T11:30:00+00:00");
    const head = git(project.fsPath, "rev-parse", "HEAD");
    const shortHead = git(project.fsPath, "rev-parse", "--short", "HEAD");
    const shortFirst = git(project.fsPath, "rev-parse", "--short", "HEAD~1");

    const answer = await s.api("GET", `/api/projects/${project.id}/architecture`, { token });
    assert.equal(answer.status, 200);
    const snapshot = answer.body;
    assert.equal(snapshot.project, "Tea Shop");
    assert.equal(snapshot.branch, "main");
    assert.equal(snapshot.commit, head);
    assert.deepEqual(snapshot.events, [
      { sha: shortHead, message: "Add the app", date: "2026-01-03T11:30:00+00:00" },
      { sha: shortFirst, message: "First commit", date: "2026-01-02T10:00:00+00:00" },
    ]);
    assert.deepEqual(snapshot.stats, { files: 3, dirs: 2, truncated: false });
    assert.equal(snapshot.meta, undefined);
    const shape = (node: any): unknown => ({ name: node.name, path: node.path, type: node.type, size: node.size, children: node.children.map(shape) });
    assert.deepEqual(shape(snapshot.tree), {
      name: "Tea Shop", path: "", type: "dir", size: 27, children: [
        { name: "src", path: "src", type: "dir", size: 21, children: [
          { name: "api", path: "src/api", type: "dir", size: 12, children: [{ name: "routes.py", path: "src/api/routes.py", type: "file", size: 12, children: [] }] },
          { name: "app.py", path: "src/app.py", type: "file", size: 9, children: [] },
        ] },
        { name: "README.md", path: "README.md", type: "file", size: 6, children: [] },
      ],
    });

    // A cached snapshot is reused until a refresh is asked for.
    writeFileSync(path.join(project.fsPath, "NEW.md"), "new");
    assert.equal((await s.api("GET", `/api/projects/${project.id}/architecture`, { token })).body.stats.files, 3);
    assert.equal((await s.api("GET", `/api/projects/${project.id}/architecture?refresh=true`, { token })).body.stats.files, 4);
  });

  it("marks files by the agents' recent work and names the task the project grew from", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const project = await makeProject(s, token, "Grown");
    const created = await s.api("POST", "/api/tasks", {
      token,
      body: { title: "Write a python helper", prompt: "Write a python helper #steps=1", auto_resume: true, project_name: "Grown", project_id: project.id, project_dir: project.dir, execution: "server", auto_exec: false },
    });
    assert.equal(created.status, 200);
    const approval = await waitFor(async () => (await s.api("GET", `/api/approvals?task_id=${created.body.id}`, { token })).body[0], 10_000, "the approval");
    const planned = (await s.api("GET", `/api/projects/${project.id}/architecture?refresh=true`, { token })).body;
    const file = approval.payload.files[0].path as string;
    const plannedLeaf = planned.tree.children.find((node: { path: string }) => node.path === file);
    assert.deepEqual([plannedLeaf?.type, plannedLeaf?.status], ["file", "planned"]);
    assert.equal(planned.stats.files, 0);
    assert.deepEqual(planned.meta, { seed: created.body.id, seed_title: "Write a python helper" });
    assert.equal(planned.branch, "");
    assert.equal(planned.commit, "");
    assert.deepEqual(planned.events, []);

    await s.api("POST", `/api/approvals/${approval.id}/decide`, { token, body: { decision: "approved" } });
    await waitForStatus(s, token, created.body.id, ["done", "failed"]);
    const done = (await s.api("GET", `/api/projects/${project.id}/architecture?refresh=true`, { token })).body;
    const doneLeaf = done.tree.children.find((node: { path: string }) => node.path === file);
    assert.equal(doneLeaf.status, "done");
    assert.ok(doneLeaf.size > 0);
    assert.equal(done.tree.status, "done");
  });

  it("refuses local and foreign projects", async (t) => {
    const s = await startTestService(t);
    const alice = await s.signUp();
    const bob = await s.signUp();
    const local = (await s.api("POST", "/api/projects", { token: alice, body: { name: "Mine", local: true, folder_path: "/home/alice/code" } })).body;
    const server = await makeProject(s, alice, "Server");
    const cases: [string, string, number, string][] = [
      ["a local project", `/api/projects/${local.project_id}/architecture`, 400, "local_project"],
      ["another user's project", `/api/projects/${server.id}/architecture`, 404, "not_found"],
      ["an unknown project", "/api/projects/prj_nope/architecture", 404, "not_found"],
    ];
    for (const [what, url, status, detail] of cases) {
      const answer = await s.api("GET", url, { token: what === "another user's project" ? bob : alice });
      assert.deepEqual([answer.status, answer.body.detail], [status, detail], what);
    }
  });

  it("keeps the upper levels whole when a big tree is cut", async (t) => {
    const root = mkdtempSync(path.join(os.tmpdir(), "quorix-tree-"));
    t.after(() => rmSync(root, { recursive: true, force: true }));
    for (let d = 0; d < 4; d++) for (let f = 0; f < 1000; f++) {
      mkdirSync(path.join(root, `dir${d}`), { recursive: true });
      writeFileSync(path.join(root, `dir${d}`, `f${f}.txt`), "");
    }
    writeFileSync(path.join(root, "top.txt"), "x");
    const { tree, stats } = await buildTree("big", root, new Map());
    assert.deepEqual(stats, { files: 4001, dirs: 4, truncated: true });
    assert.deepEqual(tree.children.map((node) => node.name), ["dir0", "dir1", "dir2", "dir3", "top.txt"]);
  });
});

describe("project activity", () => {
  it("hands out feed events after the cursor, with ids that only grow", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const project = await makeProject(s, token, "Busy");
    const other = await makeProject(s, token, "Quiet");
    const run = async (title: string): Promise<void> => {
      const task = await s.api("POST", "/api/tasks", { token, body: { title, prompt: `${title} #steps=1`, auto_resume: true, project_name: "Busy", project_id: project.id, project_dir: project.dir, execution: "server", auto_exec: true } });
      await waitForStatus(s, token, task.body.id, ["done", "failed"]);
    };
    await run("First task");
    const first = await s.api("GET", `/api/projects/${project.id}/activity?since_id=0`, { token });
    assert.equal(first.status, 200);
    const kinds = first.body.events.map((event: { kind: string }) => event.kind);
    assert.equal(kinds[0], "task_started");
    assert.ok(kinds.includes("patch_applied") && kinds.includes("task_done"));
    assert.ok(!kinds.includes("step_status"));
    const ids = first.body.events.map((event: { id: number }) => event.id);
    assert.deepEqual(ids, [...ids].sort((a: number, b: number) => a - b));
    assert.ok(first.body.last_id >= ids.at(-1));
    assert.ok(first.body.events.every((event: { title: string; created_at: string }) => event.title === "First task" && !Number.isNaN(Date.parse(event.created_at))));
    assert.match(first.body.events.find((event: { kind: string }) => event.kind === "patch_applied").text, /^Files: /);

    const empty = await s.api("GET", `/api/projects/${project.id}/activity?since_id=${first.body.last_id}`, { token });
    assert.deepEqual(empty.body, { events: [], last_id: first.body.last_id });
    await run("Second task");
    const next = await s.api("GET", `/api/projects/${project.id}/activity?since_id=${first.body.last_id}`, { token });
    assert.ok(next.body.events.length > 0);
    assert.ok(next.body.events.every((event: { id: number; title: string }) => event.id > first.body.last_id && event.title === "Second task"));
    assert.deepEqual((await s.api("GET", `/api/projects/${other.id}/activity?since_id=0`, { token })).body, { events: [], last_id: 0 });
    const bad = await s.api("GET", `/api/projects/${project.id}/activity?since_id=-1`, { token });
    assert.deepEqual([bad.status, bad.body.detail], [422, "since_id: must be a whole number of 0 or more"]);
  });
});
