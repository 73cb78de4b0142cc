import assert from "node:assert/strict";
import { readdirSync } from "node:fs";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { startTestService, waitFor, type TestService } from "./helpers.ts";

/**
 * A repeat of a creating request with the same Idempotency-Key gets the first answer and creates
 * nothing: the browser sends a POST again on a new connection when the first one was reset after the
 * service acted, and the client retries on its own too.
 */
describe("Idempotency-Key on creating requests", () => {
  let s: TestService;
  let token: string;
  let project: { project_id: string; project_dir: string };
  let taskId: string;
  let n = 0;
  const key = (): string => `key-${++n}-${Date.now()}`;
  const taskCount = async (who = token): Promise<number> => (await s.api("GET", "/api/tasks", { token: who })).body.length;

  // One service for the file; its teardown runs once every case is done.
  const teardown: (() => unknown)[] = [];
  after(async () => {
    for (const step of teardown.reverse()) await step();
  });

  before(async () => {
    s = await startTestService({ after: (step: () => unknown) => teardown.push(step) });
    token = await s.signUp("idem@example.com");
    project = (await s.api("POST", "/api/projects", { token, body: { name: "Idem" } })).body;
    taskId = (await s.api("POST", "/api/tasks", { token, body: { title: "Base", prompt: "Base #steps=1", project_id: project.project_id } })).body.id;
  });

  /** Sends the same request twice under one key and returns both answers. */
  async function twice(pathName: string, body: unknown, idempotencyKey = key()) {
    const headers = { "Idempotency-Key": idempotencyKey };
    const first = await s.api("POST", pathName, { token, body, headers });
    const second = await s.api("POST", pathName, { token, body, headers });
    return { first, second };
  }

  /** Each case counts what one request creates: a chat message stores the question and its answer. */
  const cases: { name: string; send: () => ReturnType<typeof twice>; created: () => Promise<number>; perRequest: number }[] = [
    {
      name: "task",
      send: () => twice("/api/tasks", { title: "Once", prompt: "Once", project_id: project.project_id }),
      created: () => taskCount(),
      perRequest: 1,
    },
    {
      name: "chat message",
      send: () => twice("/api/chat", { content: "hello once", task_id: taskId }),
      created: async () => (await s.api("GET", `/api/chat/${taskId}`, { token })).body.length,
      perRequest: 2,
    },
    {
      name: "upload",
      send: () => twice("/api/upload", { filename: "once.txt", data_b64: Buffer.from("once").toString("base64"), dir: project.project_dir }),
      created: async () => readdirSync(path.join(s.dataDir, "workspace", ...project.project_dir.split("/").slice(2))).filter((f) => f.startsWith("once")).length,
      perRequest: 1,
    },
  ];

  for (const c of cases) {
    it(`answers a repeated ${c.name} with the first answer and creates it once`, async () => {
      const before = await c.created();
      const { first, second } = await c.send();
      assert.equal(first.status, 200, JSON.stringify(first.body));
      assert.equal(second.status, 200);
      assert.deepEqual(second.body, first.body);
      assert.equal(first.headers.get("idempotent-replayed"), null);
      assert.equal(second.headers.get("idempotent-replayed"), "true");
      assert.equal(await c.created(), before + c.perRequest);
      await c.send();
      assert.equal(await c.created(), before + 2 * c.perRequest);
    });
  }

  it("answers a repeated decision with the first answer instead of a conflict", async () => {
    const approval = await waitFor(async () => (await s.api("GET", `/api/approvals?task_id=${taskId}`, { token })).body[0], 5_000, "approval");
    const { first, second } = await twice(`/api/approvals/${approval.id}/decide`, { decision: "approved" });
    assert.equal(first.status, 200);
    assert.equal(second.status, 200);
    assert.deepEqual(second.body, first.body);
    const withoutKey = await s.api("POST", `/api/approvals/${approval.id}/decide`, { token, body: { decision: "approved" } });
    assert.deepEqual([withoutKey.status, withoutKey.body], [409, { detail: "already_decided" }]);
  });

  it("runs concurrent repeats once: the later one waits for the first answer", async () => {
    const before = await taskCount();
    const headers = { "Idempotency-Key": key() };
    const body = { title: "Racing", prompt: "Racing", project_id: project.project_id };
    const answers = await Promise.all([1, 2, 3].map(() => s.api("POST", "/api/tasks", { token, body, headers })));
    assert.deepEqual(answers.map((a) => a.status), [200, 200, 200]);
    assert.equal(new Set(answers.map((a) => a.body.id)).size, 1);
    assert.equal(await taskCount(), before + 1);
  });

  it("refuses a key reused for a different request, and a malformed key", async () => {
    const k = key();
    await s.api("POST", "/api/tasks", { token, body: { title: "A", prompt: "A" }, headers: { "Idempotency-Key": k } });
    const before = await taskCount();
    const reused = await s.api("POST", "/api/tasks", { token, body: { title: "B", prompt: "B" }, headers: { "Idempotency-Key": k } });
    assert.deepEqual([reused.status, reused.body], [422, { detail: "idempotency_key_reused" }]);
    const elsewhere = await s.api("POST", "/api/chat", { token, body: { title: "A", prompt: "A" }, headers: { "Idempotency-Key": k } });
    assert.deepEqual([elsewhere.status, elsewhere.body], [422, { detail: "idempotency_key_reused" }]);
    for (const bad of ["has space", "x".repeat(201)]) {
      const answer = await s.api("POST", "/api/tasks", { token, body: { title: "C", prompt: "C" }, headers: { "Idempotency-Key": bad } });
      assert.deepEqual([answer.status, answer.body], [400, { detail: "invalid_idempotency_key" }], bad);
    }
    assert.equal(await taskCount(), before);
  });

  it("keeps no refused answer: the repeat of a refused request runs again", async () => {
    const k = key();
    const body = { title: "Late model", prompt: "x", model: "no-such-model" };
    const refused = await s.api("POST", "/api/tasks", { token, body, headers: { "Idempotency-Key": k } });
    assert.equal(refused.status, 422);
    const again = await s.api("POST", "/api/tasks", { token, body, headers: { "Idempotency-Key": k } });
    assert.equal(again.status, 422);
    assert.equal(again.headers.get("idempotent-replayed"), null);
  });

  it("keeps keys per account", async () => {
    const other = await s.signUp("idem-other@example.com");
    const k = key();
    const body = { title: "Mine", prompt: "Mine" };
    const mine = await s.api("POST", "/api/tasks", { token, body, headers: { "Idempotency-Key": k } });
    const theirs = await s.api("POST", "/api/tasks", { token: other, body, headers: { "Idempotency-Key": k } });
    assert.equal(theirs.status, 200);
    assert.notEqual(theirs.body.id, mine.body.id);
    assert.equal(await taskCount(other), 1);
  });

  it("keeps a key across a restart for a day, and forgets it after", async () => {
    const k = key();
    const body = { title: "Daily", prompt: "Daily" };
    const first = await s.api("POST", "/api/tasks", { token, body, headers: { "Idempotency-Key": k } });
    s = await s.restart();
    const repeat = await s.api("POST", "/api/tasks", { token, body, headers: { "Idempotency-Key": k } });
    assert.equal(repeat.body.id, first.body.id);
    s.clock.advance(24 * 60 * 60_000 + 1_000);
    const later = await s.api("POST", "/api/tasks", { token, body, headers: { "Idempotency-Key": k } });
    assert.equal(later.status, 200);
    assert.notEqual(later.body.id, first.body.id);
  });
});
