import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { describe, it } from "node:test";
import { CODEGEN_LANGUAGES, generateApp } from "../src/agents/codegen-templates.ts";
import { startTestService } from "./helpers.ts";

describe("snippets", () => {
  it("keeps each user's snippets, newest first", async (t) => {
    const s = await startTestService(t);
    const alice = await s.signUp();
    const bob = await s.signUp();
    const first = await s.api("POST", "/api/snippets", { token: alice, body: { name: "  fetch helper ", language: "ts", content: "await fetch(url)" } });
    assert.equal(first.status, 200);
    assert.deepEqual([first.body.name, first.body.language, first.body.content], ["fetch helper", "ts", "await fetch(url)"]);
    s.clock.advance(1000);
    const second = (await s.api("POST", "/api/snippets", { token: alice, body: { name: "empty", content: "" } })).body;
    assert.deepEqual((await s.api("GET", "/api/snippets", { token: alice })).body.map((item: { id: string }) => item.id), [second.id, first.body.id]);
    assert.deepEqual((await s.api("GET", "/api/snippets", { token: bob })).body, []);

    const renamed = await s.api("PUT", `/api/snippets/${first.body.id}`, { token: alice, body: { name: "fetch" } });
    assert.deepEqual([renamed.body.name, renamed.body.content], ["fetch", "await fetch(url)"]);
    for (const [method, url] of [["GET", `/api/snippets/${first.body.id}`], ["PUT", `/api/snippets/${first.body.id}`], ["DELETE", `/api/snippets/${first.body.id}`]] as const) {
      assert.equal((await s.api(method, url, { token: bob, body: method === "PUT" ? { name: "x" } : undefined })).status, 404, `${method} by another user`);
    }
    assert.equal((await s.api("DELETE", `/api/snippets/${first.body.id}`, { token: alice })).status, 200);
    assert.deepEqual((await s.api("GET", "/api/snippets", { token: alice })).body.map((item: { id: string }) => item.id), [second.id]);

    const cases: [unknown, string][] = [
      [{ name: "x".repeat(65), content: "" }, "name: must be at most 64 characters"],
      [{ name: "   ", content: "x" }, "name: must not be empty"],
      [{ name: "x" }, "content: required"],
      [{ name: "x", content: 5 }, "content: must be a string"],
    ];
    for (const [body, detail] of cases) {
      const answer = await s.api("POST", "/api/snippets", { token: alice, body });
      assert.deepEqual([answer.status, answer.body.detail], [422, detail]);
    }
  });
});

describe("roadmap and token statistics", () => {
  it("serves the roadmap by category", async (t) => {
    const s = await startTestService(t);
    const roadmap = (await s.api("GET", "/api/roadmap")).body;
    assert.deepEqual(Object.keys(roadmap), ["ai_agents", "ui_ux", "analytics_monetization"]);
    for (const items of Object.values(roadmap) as any[][]) {
      for (const item of items) assert.ok(item.name && item.desc && ["backlog", "in_progress", "done"].includes(item.status));
    }
  });

  it("sums recorded usage by day, project and model", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const user = (await s.api("GET", "/api/auth/me", { token })).body;
    const project = (await s.api("POST", "/api/projects", { token, body: { name: "Stats" } })).body;
    const day = 86_400_000;
    const now = s.clock.now();
    const insert = s.service.ctx.db.prepare("INSERT INTO usage (user_id, project_id, model, tokens, cost_minor, ts) VALUES (?, ?, ?, ?, ?, ?)");
    insert.run(user.id, project.project_id, "quorix-coder-m", 1000, 12, now);
    insert.run(user.id, null, "quorix-reasoner-l", 500, 20, now - day);
    insert.run(user.id, project.project_id, "quorix-coder-m", 300, 4, now - 10 * day);
    const week = (await s.api("GET", "/api/analytics/tokens?days=7", { token })).body;
    assert.deepEqual(week.totals, { tokens: 1500, calls: 2, deep_tokens: 500, cost_minor: 32 });
    assert.equal(week.by_day.length, 7);
    assert.equal(week.by_day.at(-1).date, new Date(now).toISOString().slice(0, 10));
    assert.deepEqual(week.by_day.map((item: { tokens: number }) => item.tokens), [0, 0, 0, 0, 0, 500, 1000]);
    assert.deepEqual(week.by_project, [{ name: "Stats", tokens: 1000, cost_minor: 12 }, { name: "—", tokens: 500, cost_minor: 20 }]);
    assert.deepEqual(week.by_model.map((item: { name: string }) => item.name), ["quorix-coder-m", "quorix-reasoner-l"]);
    assert.equal((await s.api("GET", "/api/analytics/tokens?days=30", { token })).body.totals.tokens, 1800);
    for (const days of ["0", "400", "abc", "7.5"]) {
      const bad = await s.api("GET", `/api/analytics/tokens?days=${days}`, { token });
      assert.deepEqual([bad.status, bad.body.detail], [422, "days: must be a whole number from 1 to 365"], days);
    }
  });
});

describe("agents and the code generator", () => {
  it("lists 101 agents in 13 categories with both languages", async (t) => {
    const s = await startTestService(t);
    const agents = (await s.api("GET", "/api/agents")).body;
    assert.equal(agents.length, 101);
    assert.equal(new Set(agents.map((agent: { category: string }) => agent.category)).size, 13);
    assert.equal(new Set(agents.map((agent: { id: string }) => agent.id)).size, 101);
    for (const agent of agents) {
      for (const field of ["name_ru", "name_en", "desc_ru", "desc_en", "category"]) assert.ok(agent[field], `${agent.id}.${field}`);
      assert.ok(agent.tier === "deep" || agent.tier === "fast");
    }
  });

  it("saves a generated application as a new project the editor can open", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const answer = await s.api("POST", "/api/agents/code_generator", { token, body: { task: "  A todo API with \"quotes\" and $vars", language: "python", framework: "fastapi", name: "Todo API", save: true } });
    assert.equal(answer.status, 200);
    const result = answer.body;
    assert.equal(result.saved, true);
    assert.equal(result.project_dir, "/workspace/todo-api");
    assert.deepEqual(result.app, { name: "Todo API", description: "A todo API with quotes and vars" });
    assert.deepEqual(result.files.map((file: { path: string }) => file.path), ["README.md", "todo_api/__init__.py", "todo_api/main.py", "tests/test_main.py", "requirements.txt", ".gitignore"]);
    assert.deepEqual(result.structure, [".gitignore", "README.md", "requirements.txt", "tests/", "tests/test_main.py", "todo_api/", "todo_api/__init__.py", "todo_api/main.py"]);
    assert.ok(result.instructions.includes("uvicorn todo_api.main:app --reload"));
    const projects = (await s.api("GET", "/api/projects", { token })).body;
    assert.ok(projects.some((project: { id: string; project_dir: string }) => project.id === result.project_id && project.project_dir === "/workspace/todo-api"));
    const main = await s.api("GET", `/api/workspace/file?path=${encodeURIComponent("todo-api/todo_api/main.py")}`, { token });
    assert.equal(main.body.content, result.files[2].content);
    assert.match(main.body.content, /from fastapi import FastAPI/);
    assert.equal(readFileSync(path.join(s.dataDir, "workspace", "todo-api", "requirements.txt"), "utf8"), "fastapi>=0.110\nuvicorn>=0.29\npytest>=8.0\n");
    const stats = (await s.api("GET", "/api/analytics/tokens?days=1", { token })).body;
    assert.deepEqual([stats.totals.calls, stats.by_project[0].name], [1, "Todo API"]);

    const unsaved = (await s.api("POST", "/api/agents/code_generator", { token, body: { task: "hello", language: "go", save: false } })).body;
    assert.equal(unsaved.saved, false);
    assert.equal(unsaved.project_dir, undefined);
    assert.equal((await s.api("GET", "/api/projects", { token })).body.length, 1);

    const user = (await s.api("GET", "/api/auth/me", { token })).body;
    s.service.ctx.db.prepare("INSERT INTO usage (user_id, model, tokens, ts) VALUES (?, 'quorix-coder-m', 10000000, ?)").run(user.id, s.clock.now());
    const exhausted = await s.api("POST", "/api/agents/code_generator", { token, body: { task: "hello", language: "go", save: true } });
    assert.deepEqual([exhausted.status, exhausted.body.detail.code], [429, "limits_exhausted"]);
    assert.equal((await s.api("GET", "/api/projects", { token })).body.length, 1, "nothing saved past the limit");

    const cases: [unknown, string][] = [
      [{ task: "   ", language: "python" }, "task: must not be empty"],
      [{ language: "python" }, "task: required"],
      [{ task: "x", language: "cobol" }, "language: must be one of python, javascript, typescript, go, rust, java, csharp, php"],
      [{ task: "x", language: "go", save: "yes" }, "save: must be a boolean"],
    ];
    for (const [body, detail] of cases) {
      const bad = await s.api("POST", "/api/agents/code_generator", { token, body });
      assert.deepEqual([bad.status, bad.body.detail], [422, detail]);
    }
  });

  it("keeps the user's words inside plain string literals for every language", () => {
    const hostile = "Say \"hi\"\\n'; rm -rf / ` ${process.env} \u2028 */ <?php";
    for (const language of CODEGEN_LANGUAGES) {
      const app = generateApp({ task: hostile, language, framework: "", name: "" });
      assert.ok(app.files.length >= 3, language);
      assert.ok(app.instructions.length >= 2, language);
      assert.equal(app.app.description, "Say hin; rm -rf / {process.env} */ <?php");
      for (const file of app.files) assert.ok(!file.content.includes("\u2028") && !file.content.includes("'; rm"), `${language} ${file.path}`);
    }
  });
});
