import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { startTestService, waitFor, waitForStatus } from "./helpers.ts";

describe("restart", () => {
  it("keeps accounts, sessions, projects, tasks and events, and resumes a waiting task where it stopped", async (t) => {
    const first = await startTestService(t);
    const token = await first.signUp("keep@example.com");
    const project = (await first.api("POST", "/api/projects", { token, body: { name: "Keep" } })).body;
    const finished = (await first.api("POST", "/api/tasks", { token, body: { title: "Done one", prompt: "Done one", project_id: project.project_id, auto_exec: true } })).body;
    await waitForStatus(first, token, finished.id, ["done"]);
    const waiting = (await first.api("POST", "/api/tasks", { token, body: { title: "Waiting", prompt: "Waiting #steps=1", auto_exec: false } })).body;
    const approval = await waitFor(async () => (await first.api("GET", `/api/approvals?task_id=${waiting.id}`, { token })).body[0], 5_000, "approval");
    const eventsBefore = (await first.api("GET", `/api/tasks/${finished.id}/events`, { token })).body;
    const waitingEvents = (await first.api("GET", `/api/tasks/${waiting.id}/events`, { token })).body.length;

    const second = await first.restart();
    assert.equal((await second.api("GET", "/api/auth/me", { token })).body.email, "keep@example.com");
    assert.deepEqual((await second.api("GET", "/api/projects", { token })).body.map((p: { name: string }) => p.name), ["Keep"]);
    assert.deepEqual((await second.api("GET", `/api/tasks/${finished.id}/events`, { token })).body, eventsBefore);
    assert.equal((await second.api("GET", `/api/tasks/${waiting.id}`, { token })).body.status, "running");
    const stillPending = (await second.api("GET", `/api/approvals?task_id=${waiting.id}`, { token })).body;
    assert.deepEqual(stillPending.map((a: { id: string }) => a.id), [approval.id]);
    assert.equal((await second.api("GET", `/api/tasks/${waiting.id}/events`, { token })).body.length, waitingEvents);

    await second.api("POST", `/api/approvals/${approval.id}/decide`, { token, body: { decision: "approved" } });
    await waitForStatus(second, token, waiting.id, ["done"]);
    const kinds = (await second.api("GET", `/api/tasks/${waiting.id}/events`, { token })).body.map((e: { kind: string }) => e.kind);
    assert.equal(kinds.filter((kind: string) => kind === "approval_requested").length, 1);
    assert.equal(kinds.filter((kind: string) => kind === "task_started").length, 1);
  });
});
