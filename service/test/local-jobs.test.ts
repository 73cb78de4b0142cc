import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { startTestService, waitFor, waitForStatus } from "./helpers.ts";

async function localTask(s: Awaited<ReturnType<typeof startTestService>>, token: string, prompt = "Job test #steps=1") {
  return (await s.api("POST", "/api/tasks", { token, body: { title: "Jobs", prompt, project_dir: "/home/me/app", execution: "local", execution_os: "linux", auto_exec: true } })).body;
}

async function nextJob(s: Awaited<ReturnType<typeof startTestService>>, token: string, taskId: string, type: string) {
  return waitFor(async () => (await s.api("GET", `/api/local/jobs?task_id=${taskId}`, { token })).body.find((job: { type: string }) => job.type === type), 5_000, `a ${type} job`);
}

describe("local jobs", () => {
  it("hands out a write_patch job with its files and validates results", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const other = await s.signUp();
    const task = await localTask(s, token);
    const job = await nextJob(s, token, task.id, "write_patch");
    assert.deepEqual(Object.keys(job).sort(), ["created_at", "id", "payload", "status", "task_id", "type"]);
    assert.equal(job.status, "pending");
    assert.deepEqual(job.payload.files.map((file: { path: string; append: boolean }) => [file.path, file.append]), [["jobs.md", false]]);
    assert.match(job.payload.files[0].content, /^# Jobs\n/);
    for (const p of [`/api/local/jobs/${job.id}/accept`, `/api/local/jobs/${job.id}/cancel`, `/api/local/jobs/${job.id}/result`]) {
      assert.equal((await s.api("POST", p, { token: other, body: { ok: true } })).status, 404, p);
    }
    assert.deepEqual((await s.api("GET", `/api/local/jobs?task_id=${task.id}`, { token: other })).body, []);
    const cases: [Record<string, unknown>, string][] = [
      [{}, "ok: required"],
      [{ ok: "yes" }, "ok: must be a boolean"],
      [{ ok: true, exit_code: 1.5 }, "exit_code: must be an integer"],
      [{ ok: true, files: [{ path: 1, ok: true }] }, "files[0].path: must be a string"],
      [{ ok: true, shell: "pwsh" }, "shell: must be one of cmd, sh"],
    ];
    for (const [body, detail] of cases) {
      const answer = await s.api("POST", `/api/local/jobs/${job.id}/result`, { token, body });
      assert.deepEqual([answer.status, answer.body.detail], [422, detail]);
    }
    await s.api("POST", `/api/local/jobs/${job.id}/result`, { token, body: { ok: false, error: "disk full", files: [{ path: "jobs.md", ok: false, error: "disk full" }] } });
    const run = await nextJob(s, token, task.id, "run_command");
    assert.deepEqual(run.payload.cmd, ["ls", "-la"]);
    const patch = (await s.api("GET", `/api/tasks/${task.id}/events`, { token })).body.find((event: { kind: string }) => event.kind === "patch_applied");
    assert.deepEqual(patch.data.results, [{ path: "jobs.md", ok: false, error: "disk full" }]);
  });

  it("runs the commands the #build and #sleep markers ask for between the listing and the check", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const task = await localTask(s, token, "Job test #steps=1 #build #sleep=30");
    const answer = async (job: { id: string }) => {
      await s.api("POST", `/api/local/jobs/${job.id}/accept`, { token });
      await s.api("POST", `/api/local/jobs/${job.id}/result`, { token, body: { ok: true, exit_code: 0, stdout: "", stderr: "", shell: "sh" } });
    };
    await answer(await nextJob(s, token, task.id, "write_patch"));
    const seen: unknown[] = [];
    for (let i = 0; i < 4; i++) {
      const job = await waitFor(async () => (await s.api("GET", `/api/local/jobs?task_id=${task.id}`, { token })).body.find((j: { type: string; payload: { cmd: unknown } }) => j.type === "run_command" && !seen.some((c) => JSON.stringify(c) === JSON.stringify(j.payload.cmd))), 5_000, "the next command");
      seen.push(job.payload.cmd);
      await answer(job);
    }
    assert.deepEqual(seen, [["ls", "-la"], ["touch", "jobs.md.built"], ["sleep", "30"], ["cat", "jobs.md"]]);
    await waitForStatus(s, token, task.id, ["done"]);
  });

  it("cancels: a pending job at once, an accepted one on request; accept then reports cancel_requested", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    // The stopped write leaves nothing for the check to read, so "#sleep" gives a third command.
    const task = await localTask(s, token, "Job test #steps=1 #sleep=30");
    const write = await nextJob(s, token, task.id, "write_patch");
    assert.deepEqual((await s.api("POST", `/api/local/jobs/${write.id}/cancel`, { token, body: {} })).body, { job_status: "cancelled" });
    assert.deepEqual((await s.api("POST", `/api/local/jobs/${write.id}/accept`, { token, body: {} })).body, { ok: false, duplicate: false, cancel_requested: true });

    const run = await nextJob(s, token, task.id, "run_command");
    await s.api("POST", `/api/local/jobs/${run.id}/accept`, { token, body: {} });
    assert.deepEqual((await s.api("POST", `/api/local/jobs/${run.id}/cancel`, { token, body: {} })).body, { job_status: "cancel_requested" });
    const listed = (await s.api("GET", `/api/local/jobs?task_id=${task.id}`, { token })).body;
    assert.deepEqual(listed.map((job: { id: string; status: string }) => [job.id, job.status]), [[run.id, "cancel_requested"]]);
    assert.deepEqual((await s.api("POST", `/api/local/jobs/${run.id}/accept`, { token, body: {} })).body, { ok: false, duplicate: false, cancel_requested: true });
    await s.api("POST", `/api/local/jobs/${run.id}/result`, { token, body: { ok: false, status: "cancelled", error: "cancelled by user" } });
    assert.equal((await s.api("GET", `/api/local/jobs/${run.id}`, { token })).body.status, "cancelled");

    const cancelTask = await nextJob(s, token, task.id, "run_command");
    assert.notEqual(cancelTask.id, run.id);
    assert.deepEqual(cancelTask.payload.cmd, ["sleep", "30"]);
    await s.api("POST", `/api/local/jobs/${cancelTask.id}/accept`, { token, body: {} });
    await s.api("POST", `/api/tasks/${task.id}/cancel`, { token, body: {} });
    await waitForStatus(s, token, task.id, ["cancelled"]);
    assert.equal((await s.api("GET", `/api/local/jobs/${cancelTask.id}`, { token })).body.status, "cancel_requested");
  });

  it("fails a job that nobody answers in time", async (t) => {
    const s = await startTestService(t, { engine: { stepDelayMs: 0, tokenDelayMs: 0, waitPollMs: 20, localJobTimeoutMs: 200 } });
    const token = await s.signUp();
    const task = await localTask(s, token, "Timeout #steps=1");
    await waitForStatus(s, token, task.id, ["failed"], 10_000);
    const jobs = (await s.api("GET", `/api/local/jobs?task_id=${task.id}&status=all`, { token })).body;
    assert.ok(jobs.every((job: { status: string }) => job.status === "failed"));
    const failed = (await s.api("GET", `/api/tasks/${task.id}`, { token })).body;
    assert.deepEqual([failed.failure_reason, failed.last_error], ["write_failed", "File not written: jobs.md (local job timed out)"]);
  });
});
