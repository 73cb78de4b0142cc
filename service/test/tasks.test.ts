import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { describe, it } from "node:test";
import { startTestService, waitFor, waitForStatus } from "./helpers.ts";

describe("tasks", () => {
  it("validates POST /tasks field by field", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const base = { title: "T", prompt: "P" };
    const cases: [Record<string, unknown>, number, string][] = [
      [{ prompt: "P" }, 422, "title: required"],
      [{ title: "T", prompt: "" }, 422, "prompt: must not be empty"],
      [{ ...base, auto_exec: "yes" }, 422, "auto_exec: must be a boolean"],
      [{ ...base, execution: "cloud" }, 422, "execution: must be one of local, server"],
      [{ ...base, execution: "local", project_dir: "/home/me" }, 422, "execution_os: required when execution is local"],
      [{ ...base, execution: "local", execution_os: "linux", project_dir: "relative" }, 422, "project_dir: must be an absolute local folder when execution is local"],
      [{ ...base, execution_os: "beos" }, 422, "execution_os: must be one of windows, macos, linux"],
      [{ ...base, model: "gpt-17" }, 422, "model: unknown model or level"],
      [{ ...base, agent: "nobody" }, 422, "agent: unknown agent"],
      [{ ...base, project_id: "prj_missing" }, 404, "not_found"],
      [{ ...base, title: "x".repeat(201) }, 422, "title: must be at most 200 characters"],
    ];
    for (const [body, status, detail] of cases) {
      const answer = await s.api("POST", "/api/tasks", { token, body });
      assert.deepEqual([answer.status, answer.body.detail], [status, detail], JSON.stringify(body));
    }
  });

  it("runs a server task to done in its project's folder and exports it", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const project = (await s.api("POST", "/api/projects", { token, body: { name: "Site" } })).body;
    const task = (await s.api("POST", "/api/tasks", { token, body: { title: "Build a landing page", prompt: "Build a landing page #steps=2", project_id: project.project_id, execution: "server", auto_exec: true, model: "deep", agent: "frontend-dev" } })).body;
    assert.deepEqual([task.project_dir, task.project_name, task.model, task.agent], ["/workspace/site", "Site", "deep", "frontend-dev"]);
    const done = await waitForStatus(s, token, task.id, ["done"]);
    assert.equal(done.failure_reason, null);
    const html = readFileSync(path.join(s.dataDir, "workspace", "site", "build-a-landing-page.html"), "utf8");
    assert.match(html, /<title>Build a landing page<\/title>/);
    const events = (await s.api("GET", `/api/tasks/${task.id}/events`, { token })).body;
    const routed = events.find((event: { kind: string }) => event.kind === "model_routed");
    assert.deepEqual(routed.data, { level: "deep", model: "quorix-reasoner-l", name: "Quorix Reasoner L", routed: false });
    // The chosen agent does the writing; the plan stays with the planner.
    const called = events.filter((event: { kind: string }) => event.kind === "agent_called").map((event: { data: { agent: string } }) => event.data.agent);
    assert.deepEqual(called, ["planner", "frontend-dev", "frontend-dev"]);
    const plan = events.find((event: { kind: string }) => event.kind === "plan_ready").data.plan;
    assert.deepEqual(plan.map((entry: { name: string }) => entry.name), ["Analyse the task", "Write build-a-landing-page.html", "Write build-a-landing-page-part2.html", "Verify the result"]);
    const listing = events.find((event: { kind: string }) => event.kind === "command_result");
    assert.equal(listing.data.executor, "server");
    assert.match(listing.data.stdout, /build-a-landing-page-part2\.html\n/);
    const after = (await s.api("GET", `/api/tasks/${task.id}/events?after=${events.length - 2}`, { token })).body;
    assert.deepEqual(after.map((event: { kind: string }) => event.kind), ["task_completed", "task_done"]);

    const diagnosis = (await s.api("GET", `/api/tasks/${task.id}/diagnosis`, { token })).body;
    assert.deepEqual([diagnosis.status, diagnosis.stop_reason, diagnosis.verification.passed, diagnosis.calls.total, diagnosis.calls.reasoning_tokens], ["done", "completed", true, 4, 120]);
    const exported = (await s.api("GET", `/api/tasks/${task.id}/export`, { token })).body;
    assert.equal(exported.filename, "build-a-landing-page.md");
    assert.match(exported.markdown, /^# Build a landing page\n\n- Status: done\n/);
    assert.match(exported.markdown, /## Activity[\s\S]*`cat build-a-landing-page\.html` → exit 0/);
  });

  it("waits for an approval; a rejection skips the write; retries and problems appear when asked", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const task = (await s.api("POST", "/api/tasks", { token, body: { title: "Notes", prompt: "Notes #retry #empty #steps=1", auto_exec: false } })).body;
    const approval = await waitFor(async () => (await s.api("GET", "/api/approvals", { token })).body[0], 5_000, "approval");
    assert.equal(approval.task_id, task.id);
    await s.api("POST", `/api/approvals/${approval.id}/decide`, { token, body: { decision: "rejected" } });
    await waitForStatus(s, token, task.id, ["failed"]);
    const events = (await s.api("GET", `/api/tasks/${task.id}/events`, { token })).body;
    const summary = events.find((event: { kind: string }) => event.kind === "step_summary");
    assert.equal(summary.data.summary, "This step's changes were rejected; the file was not written.");
    assert.ok(!events.some((event: { kind: string }) => event.kind === "patch_applied"));
    const retries = events.filter((event: { kind: string }) => event.kind === "agent_retry" || event.kind === "problem_detected").map((event: any) => [event.kind, event.data.reason ?? event.data.problem, event.data.attempt]);
    assert.deepEqual(retries.slice(0, 6), [
      ["agent_retry", "truncated", 1], ["problem_detected", "invalid_json", 1],
      ["agent_retry", "truncated", 2], ["problem_detected", "invalid_json", 2],
      ["agent_retry", "empty_response", 1], ["problem_detected", "empty_response", 1],
    ]);
    const diagnosis = (await s.api("GET", `/api/tasks/${task.id}/diagnosis`, { token })).body;
    assert.deepEqual([diagnosis.calls.empty, diagnosis.doom_loop_hits], [1, 2]);
    assert.equal((await s.api("GET", "/api/approvals", { token })).body.length, 0);
  });

  it("lists, searches, renames, archives, cancels and deletes chats; other users get 404", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const other = await s.signUp();
    const a = (await s.api("POST", "/api/tasks", { token, body: { title: "Fix the login bug", prompt: "fix 100%_done", auto_exec: false } })).body;
    const b = (await s.api("POST", "/api/tasks", { token, body: { title: "Write docs", prompt: "docs", auto_exec: false } })).body;
    assert.deepEqual((await s.api("GET", "/api/tasks", { token })).body.map((task: { id: string }) => task.id), [b.id, a.id]);
    assert.deepEqual((await s.api("GET", "/api/tasks?q=LOGIN", { token })).body.map((task: { id: string }) => task.id), [a.id]);
    assert.deepEqual((await s.api("GET", "/api/tasks?q=0%25_d", { token })).body.map((task: { id: string }) => task.id), [a.id]);
    assert.deepEqual((await s.api("GET", "/api/tasks?q=%25", { token })).body.map((task: { id: string }) => task.id), [a.id]);
    assert.equal((await s.api("PATCH", `/api/tasks/${a.id}`, { token, body: { title: "Renamed" } })).body.title, "Renamed");
    assert.deepEqual((await s.api("PATCH", `/api/tasks/${a.id}`, { token, body: { title: "" } })).body.detail, "title: must not be empty");
    await s.api("POST", `/api/tasks/${b.id}/archive`, { token, body: {} });
    assert.deepEqual((await s.api("GET", "/api/tasks?archived=true", { token })).body.map((task: { id: string }) => task.id), [b.id]);
    await s.api("POST", `/api/tasks/${b.id}/restore`, { token, body: {} });
    assert.equal((await s.api("GET", "/api/tasks", { token })).body.length, 2);

    await waitFor(async () => (await s.api("GET", `/api/approvals?task_id=${a.id}`, { token })).body[0], 5_000, "approval");
    const cancelled = await s.api("POST", `/api/tasks/${a.id}/cancel`, { token, body: {} });
    assert.equal(cancelled.body.status, "cancelled");
    assert.equal((await s.api("GET", `/api/approvals?task_id=${a.id}`, { token })).body.length, 0);
    const kinds = (await s.api("GET", `/api/tasks/${a.id}/events`, { token })).body.map((event: { kind: string }) => event.kind);
    assert.deepEqual(kinds.slice(-2), ["task_cancelled", "task_done"]);
    assert.equal((await s.api("POST", `/api/tasks/${a.id}/cancel`, { token, body: {} })).body.status, "cancelled");

    for (const [method, p] of [["GET", `/api/tasks/${b.id}`], ["GET", `/api/tasks/${b.id}/events`], ["DELETE", `/api/tasks/${b.id}`], ["POST", `/api/tasks/${b.id}/cancel`], ["GET", `/api/chat/${b.id}`], ["GET", `/api/tasks/${b.id}/diagnosis`]] as const) {
      assert.equal((await s.api(method, p, { token: other, body: method === "POST" ? {} : undefined })).status, 404, `${method} ${p}`);
    }
    assert.equal((await s.api("DELETE", `/api/tasks/${b.id}`, { token })).status, 200);
    assert.equal((await s.api("GET", `/api/tasks/${b.id}`, { token })).status, 404);
  });
});

describe("chat and upload", () => {
  it("answers with and without a task and keeps the task's conversation", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const free = await s.api("POST", "/api/chat", { token, body: { content: "What is QUORIX?", language: "en" } });
    assert.equal(free.status, 200);
    assert.deepEqual(Object.keys(free.body).sort(), ["content", "cost_minor", "fallback_model", "model", "tokens"]);
    assert.match(free.body.content, /^This is the QUORIX scripted agent/);
    assert.deepEqual([free.body.model, free.body.fallback_model, free.body.tokens], ["quorix-coder-m", null, 64]);
    const fallback = await s.api("POST", "/api/chat", { token, body: { content: "Что это? #fallback", language: "ru", model: "max" } });
    assert.deepEqual([fallback.body.model, fallback.body.fallback_model], ["quorix-reasoner-xl", "quorix-coder-s"]);
    assert.match(fallback.body.content, /^Это сценарный агент QUORIX/);

    const task = (await s.api("POST", "/api/tasks", { token, body: { title: "T", prompt: "Do it", auto_exec: false } })).body;
    const reply = await s.api("POST", "/api/chat", { token, body: { task_id: task.id, content: "Use tabs", language: "en" } });
    assert.match(reply.body.content, /^Got it\. I will take this into account in the task "T"/);
    const history = (await s.api("GET", `/api/chat/${task.id}`, { token })).body;
    assert.deepEqual(history.map((message: { role: string; content: string }) => [message.role, message.content.slice(0, 6)]), [["user", "Do it"], ["user", "Use ta"], ["assistant", "Got it"]]);
    const events = (await s.api("GET", `/api/tasks/${task.id}/events`, { token })).body;
    assert.ok(events.some((event: any) => event.kind === "user_message" && event.data.content === "Use tabs"));
    assert.deepEqual((await s.api("POST", "/api/chat", { token, body: { content: "  " } })).body.detail, "content: must not be empty");
    assert.equal((await s.api("POST", "/api/chat", { token, body: { content: "x", task_id: "tsk_nope" } })).status, 404);
  });

  it("stores uploads in the project folder, renames clashes, and refuses files over 8 MiB with 413", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const project = (await s.api("POST", "/api/projects", { token, body: { name: "Up" } })).body;
    const data = Buffer.from("hello").toString("base64");
    const first = await s.api("POST", "/api/upload", { token, body: { filename: "../../etc/notes.txt", data_b64: data, dir: project.project_dir } });
    assert.deepEqual(first.body, { path: "/workspace/up/notes.txt", size: 5 });
    const second = await s.api("POST", "/api/upload", { token, body: { filename: "notes.txt", data_b64: data, dir: project.project_dir } });
    assert.equal(second.body.path, "/workspace/up/notes (2).txt");
    assert.equal(readFileSync(path.join(s.dataDir, "workspace", "up", "notes (2).txt"), "utf8"), "hello");
    const loose = await s.api("POST", "/api/upload", { token, body: { filename: "a.bin", data_b64: "", dir: "/workspace/someone-else" } });
    assert.match(loose.body.path, /^\/workspace\/\.uploads\/usr_[^/]+\/a\.bin$/);
    const big = Buffer.alloc(8 * 1024 * 1024 + 1).toString("base64");
    const tooBig = await s.api("POST", "/api/upload", { token, body: { filename: "big.bin", data_b64: big } });
    assert.deepEqual([tooBig.status, tooBig.body.detail], [413, "file_too_large"]);
    const exact = await s.api("POST", "/api/upload", { token, body: { filename: "max.bin", data_b64: Buffer.alloc(8 * 1024 * 1024).toString("base64") } });
    assert.equal(exact.body.size, 8 * 1024 * 1024);
    assert.deepEqual((await s.api("POST", "/api/upload", { token, body: { filename: "..", data_b64: data } })).body.detail, "filename: must be a file name");
    assert.deepEqual((await s.api("POST", "/api/upload", { token, body: { filename: "x", data_b64: "%%%" } })).body.detail, "data_b64: must be base64");
  });
});

describe("models and limits", () => {
  it("lists the model catalogue with levels", async (t) => {
    const s = await startTestService(t);
    const catalogue = (await s.api("GET", "/api/llm/models")).body;
    assert.deepEqual(catalogue.defaults, [{ id: "quorix-auto", name: "Quorix Auto" }]);
    assert.equal(catalogue.available.length, 4);
    assert.deepEqual(catalogue.levels.map((level: { id: string }) => level.id), ["fast", "balanced", "deep", "max"]);
    assert.deepEqual(Object.keys(catalogue.levels[0]).sort(), ["hint_en", "hint_ru", "id", "name_en", "name_ru"]);
  });

  it("counts tokens per window, pauses a task when they run out and resumes it when they are back", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp("limits@example.com");
    const fresh = (await s.api("GET", "/api/limits/me", { token })).body;
    assert.deepEqual(
      { ...fresh, next_reset: "" },
      { plan_code: "free", limits_exhausted: false, window_hours: 5, next_reset: "", pct_left: { short: 100, week: 100, month: 100 }, tokens_used: 0, tokens_limit: 40000, tokens_used_week: 0, tokens_limit_week: 200000, tokens_used_month: 0, tokens_limit_month: 600000, paused_tasks: 0 },
    );
    assert.equal(Date.parse(fresh.next_reset) % (5 * 3600_000), 0);

    const task = (await s.api("POST", "/api/tasks", { token, body: { title: "Big", prompt: "Big job #tokens=30000 #steps=1", auto_exec: true } })).body;
    await waitForStatus(s, token, task.id, ["paused_limit"]);
    const paused = (await s.api("GET", "/api/limits/me", { token })).body;
    assert.deepEqual([paused.limits_exhausted, paused.tokens_used, paused.pct_left.short, paused.paused_tasks], [true, 60000, 0, 1]);
    const refused = await s.api("POST", "/api/tasks", { token, body: { title: "More", prompt: "More" } });
    assert.equal(refused.status, 429);
    assert.equal(refused.body.detail.code, "limits_exhausted");
    assert.equal(refused.body.detail.reset_at, paused.next_reset);
    assert.ok(Number(refused.headers.get("retry-after")) > 0);
    assert.equal((await s.api("POST", "/api/chat", { token, body: { content: "hi?" } })).status, 429);

    await s.api("POST", "/dev/usage/reset", { body: { email: "limits@example.com" } });
    await waitForStatus(s, token, task.id, ["done"]);
    const kinds = (await s.api("GET", `/api/tasks/${task.id}/events`, { token })).body.map((event: { kind: string }) => event.kind);
    assert.ok(kinds.indexOf("task_paused_limit") < kinds.indexOf("task_resumed"));
    assert.equal((await s.api("GET", "/api/limits/me", { token })).body.tokens_used, 30000);
  });
});

describe("integrations", () => {
  it("keeps three opaque JSON configurations per account", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    assert.deepEqual((await s.api("GET", "/api/integrations/mcp", { token })).body, { value: {}, updated_at: null });
    const saved = await s.api("PUT", "/api/integrations/mcp", { token, body: { value: { servers: [1, 2] } } });
    assert.deepEqual(saved.body.value, { servers: [1, 2] });
    assert.deepEqual((await s.api("GET", "/api/integrations/mcp", { token })).body, saved.body);
    assert.equal((await s.api("GET", "/api/integrations/email", { token })).status, 404);
    assert.deepEqual((await s.api("PUT", "/api/integrations/rpc", { token, body: {} })).body.detail, "value: required");
  });
});
