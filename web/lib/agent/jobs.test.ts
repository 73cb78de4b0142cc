import { afterEach, describe, expect, it, vi } from "vitest";
import { API_BASE, ApiError } from "../api.ts";
import { acceptLocalJob, cancelLocalJob, listLocalJobs, postJobResult } from "./jobs.ts";

interface Sent {
  url: string;
  method: string;
  body: Record<string, unknown> | undefined;
}

/** Fake service: answers each request from the queue. */
function fakeService(...answers: Array<{ status: number; body: unknown } | "transport">) {
  const sent: Sent[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit = {}) => {
      sent.push({ url, method: init.method ?? "GET", body: init.body ? JSON.parse(init.body as string) : undefined });
      const next = answers.shift() ?? { status: 200, body: {} };
      if (next === "transport") throw new TypeError("Failed to fetch");
      return new Response(JSON.stringify(next.body), { status: next.status });
    }),
  );
  return sent;
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("listLocalJobs", () => {
  const job = { id: "j1", task_id: "t 1", type: "run_command", status: "pending", created_at: "", payload: { cmd: ["ls"] } };

  it.each([
    { taskId: "t 1/2", url: API_BASE + "/local/jobs?task_id=t%201%2F2", answer: { status: 200, body: [job] }, expected: [job] },
    { taskId: undefined, url: API_BASE + "/local/jobs", answer: { status: 200, body: [job] }, expected: [job] },
    { taskId: "t1", url: API_BASE + "/local/jobs?task_id=t1", answer: { status: 200, body: { jobs: [job] } }, expected: [] },
    { taskId: "t1", url: API_BASE + "/local/jobs?task_id=t1", answer: { status: 500, body: { detail: "boom" } }, expected: [] },
    { taskId: "t1", url: API_BASE + "/local/jobs?task_id=t1", answer: "transport" as const, expected: [] },
  ])("for $taskId asks $url and reads $answer.status as $expected.length jobs", async ({ taskId, url, answer, expected }) => {
    const sent = fakeService(answer);
    expect(await listLocalJobs(taskId)).toEqual(expected);
    expect(sent).toEqual([{ url, method: "GET", body: undefined }]);
  });
});

describe("accept and cancel", () => {
  it.each([
    { call: acceptLocalJob, action: "accept", answer: { ok: true, duplicate: false, cancel_requested: false } },
    { call: cancelLocalJob, action: "cancel", answer: { job_status: "cancel_requested" } },
  ])("$action posts to the job and returns the answer; errors reach the caller", async ({ call, action, answer }) => {
    const sent = fakeService({ status: 200, body: answer }, { status: 404, body: { detail: "not_found" } });
    expect(await call("j/1")).toEqual(answer);
    expect(sent[0]).toEqual({ url: API_BASE + "/local/jobs/j%2F1/" + action, method: "POST", body: {} });
    await expect(call("j/1")).rejects.toThrow(new ApiError("not_found", { status: 404 }));
  });
});

describe("postJobResult", () => {
  const result = { ok: true, status: "completed", exit_code: 0, stdout: "o".repeat(60000), stderr: "e".repeat(25000), shell: "sh" as const };

  it("sends the result with output cut to 50000 and 20000", async () => {
    const sent = fakeService({ status: 200, body: { ok: true } });
    await postJobResult("j1", result);
    expect(sent).toHaveLength(1);
    expect(sent[0].url).toBe(API_BASE + "/local/jobs/j1/result");
    expect(sent[0].body).toMatchObject({ ok: true, status: "completed", exit_code: 0, shell: "sh" });
    expect(sent[0].body!.stdout).toMatch(/^o{30000}\n…\[пропущено 10060 символов\]…\no{19940}$/);
    expect(sent[0].body!.stderr).toMatch(/^e{12000}\n…\[пропущено 5060 символов\]…\ne{7940}$/);
  });

  it("tries once more with 8000 and 4000 after a refusal", async () => {
    const sent = fakeService({ status: 413, body: { detail: "payload_too_large" } }, { status: 200, body: { ok: true } });
    await postJobResult("j1", result);
    expect(sent).toHaveLength(2);
    expect(sent[1].body!.stdout).toMatch(/^o{4800}\n…\[пропущено 52060 символов\]…\no{3140}$/);
    expect(sent[1].body!.stderr).toMatch(/^e{2400}\n…\[пропущено 21060 символов\]…\ne{1540}$/);
  });

  it("when both tries fail, the first failure reaches the caller", async () => {
    fakeService({ status: 413, body: { detail: "payload_too_large" } }, "transport");
    await expect(postJobResult("j1", result)).rejects.toThrow(new ApiError("payload_too_large", { status: 413 }));
  });
});
