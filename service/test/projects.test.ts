import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { describe, it } from "node:test";
import { startTestService, waitForStatus } from "./helpers.ts";

describe("projects", () => {
  it("gives a server project its own folder under /workspace and keeps a local folder as given", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const server = await s.api("POST", "/api/projects", { token, body: { name: "Мой проект", folder_path: "" } });
    assert.deepEqual(server.body, { project_id: server.body.project_id, name: "Мой проект", project_dir: "/workspace/moy-proekt" });
    assert.ok(existsSync(path.join(s.dataDir, "workspace", "moy-proekt")));
    const second = await s.api("POST", "/api/projects", { token, body: { name: "Мой проект" } });
    assert.equal(second.body.project_dir, "/workspace/moy-proekt-2");

    const local = await s.api("POST", "/api/projects", { token, body: { name: "Local", folder_path: "C:\\Users\\me\\code", local: true } });
    assert.equal(local.body.project_dir, "C:\\Users\\me\\code");
    const list = (await s.api("GET", "/api/projects", { token })).body;
    const record = list.find((project: { id: string }) => project.id === local.body.project_id);
    assert.deepEqual({ ...record, created_at: "" }, { id: local.body.project_id, name: "Local", project_dir: "C:\\Users\\me\\code", folder_path: "C:\\Users\\me\\code", created_at: "", local: true, archived: false, preset_slug: null });
    assert.equal(list.length, 3);

    const cases: [Record<string, unknown>, string][] = [
      [{ name: "x", folder_path: "relative/dir", local: true }, "folder_path: must be an absolute local folder when local is true"],
      [{ name: "x", folder_path: "/workspace/other", local: true }, "folder_path: must be an absolute local folder when local is true"],
      [{ name: "   " }, "name: must not be empty"],
      [{ name: 7 }, "name: must be a string"],
      [{ name: "x", local: "yes" }, "local: must be a boolean"],
    ];
    for (const [body, detail] of cases) {
      const answer = await s.api("POST", "/api/projects", { token, body });
      assert.deepEqual([answer.status, answer.body.detail], [422, detail]);
    }
  });

  it("creates projects from presets with their files", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const presets = (await s.api("GET", "/api/presets", { token })).body;
    assert.deepEqual(presets.map((preset: { slug: string }) => preset.slug), ["fastapi", "react", "telegram-bot", "nextjs", "discord-bot"]);
    assert.equal(presets[0].files_count, 5);
    // Each card reads in both interface languages, as the plans do.
    for (const preset of presets) assert.ok(preset.description && preset.description_en && preset.description !== preset.description_en, preset.slug);
    const made = await s.api("POST", "/api/projects/from-preset", { token, body: { preset_slug: "fastapi", name: "" } });
    assert.deepEqual([made.body.name, made.body.project_dir], ["FastAPI service", "/workspace/fastapi-service"]);
    const main = readFileSync(path.join(s.dataDir, "workspace", "fastapi-service", "app", "main.py"), "utf8");
    assert.match(main, /@app.get\("\/health"\)/);
    const unknown = await s.api("POST", "/api/projects/from-preset", { token, body: { preset_slug: "cobol" } });
    assert.deepEqual([unknown.status, unknown.body.detail], [422, "preset_slug: unknown preset"]);
  });

  it("renames, archives, restores and deletes, and hides other users' projects", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const other = await s.signUp();
    const id = (await s.api("POST", "/api/projects", { token, body: { name: "One" } })).body.project_id;
    assert.equal((await s.api("PUT", `/api/projects/${id}`, { token, body: { name: "Uno" } })).body.name, "Uno");
    for (const [method, p, body] of [["PUT", `/api/projects/${id}`, { name: "x" }], ["DELETE", `/api/projects/${id}`, undefined], ["POST", `/api/projects/${id}/archive`, {}]] as const) {
      const answer = await s.api(method, p, { token: other, body });
      assert.deepEqual([answer.status, answer.body.detail], [404, "not_found"]);
    }
    assert.equal((await s.api("GET", "/api/projects", { token: other })).body.length, 0);

    await s.api("POST", `/api/projects/${id}/archive`, { token, body: {} });
    assert.equal((await s.api("GET", "/api/projects", { token })).body.length, 0);
    assert.equal((await s.api("GET", "/api/projects?archived=true", { token })).body[0].id, id);
    await s.api("POST", `/api/projects/${id}/restore`, { token, body: {} });
    assert.equal((await s.api("GET", "/api/projects", { token })).body[0].name, "Uno");

    const task = (await s.api("POST", "/api/tasks", { token, body: { title: "t", prompt: "t", project_id: id, auto_exec: true } })).body;
    assert.equal(task.project_dir, "/workspace/one");
    const suffixed = (await s.api("POST", "/api/tasks", { token, body: { title: "u", prompt: "u", auto_exec: true } })).body;
    s.service.ctx.db.prepare("UPDATE tasks SET project_dir = '/workspace/one-3' WHERE id = ?").run(suffixed.id);
    await waitForStatus(s, token, task.id, ["done"]);
    const removed = await s.api("DELETE", `/api/projects/${id}?with_chats=true`, { token });
    assert.deepEqual(removed.body, { ok: true, deleted_chats: 2 });
    assert.equal((await s.api("GET", `/api/tasks/${task.id}`, { token })).status, 404);
    assert.ok(!existsSync(path.join(s.dataDir, "workspace", "one")));
    assert.equal((await s.api("DELETE", `/api/projects/${id}`, { token })).status, 404);
  });

  it("deletes in bulk: projects with their chats and chosen chats, skipping foreign ids", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const other = await s.signUp();
    const p1 = (await s.api("POST", "/api/projects", { token, body: { name: "P1" } })).body.project_id;
    const foreignProject = (await s.api("POST", "/api/projects", { token: other, body: { name: "F" } })).body.project_id;
    const inP1 = (await s.api("POST", "/api/tasks", { token, body: { title: "a", prompt: "a", project_id: p1, auto_exec: false } })).body.id;
    const loose = (await s.api("POST", "/api/tasks", { token, body: { title: "b", prompt: "b", auto_exec: false } })).body.id;
    const kept = (await s.api("POST", "/api/tasks", { token, body: { title: "c", prompt: "c", auto_exec: false } })).body.id;
    const answer = await s.api("POST", "/api/projects/bulk-delete", { token, body: { project_ids: [p1, foreignProject], chat_ids: [loose, "tsk_nope"], with_chats: true } });
    assert.deepEqual(answer.body, { deleted_projects: 1, deleted_chats: 2 });
    const left = (await s.api("GET", "/api/tasks", { token })).body.map((task: { id: string }) => task.id);
    assert.deepEqual(left, [kept]);
    assert.equal((await s.api("GET", "/api/projects", { token: other })).body.length, 1);
    assert.equal(inP1.length > 0, true);
    const bad = await s.api("POST", "/api/projects/bulk-delete", { token, body: { project_ids: "x", chat_ids: [] } });
    assert.deepEqual([bad.status, bad.body.detail], [422, "project_ids: must be a list"]);
    const badItem = await s.api("POST", "/api/projects/bulk-delete", { token, body: { project_ids: [], chat_ids: [1] } });
    assert.deepEqual([badItem.status, badItem.body.detail], [422, "chat_ids[0]: must be a string"]);
  });
});
