import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { openSocket, startTestService, waitFor, waitForStatus, wsBase } from "./helpers.ts";

describe("a whole local task run", () => {
  it("streams the report, asks for approval, hands out local jobs, takes their results and ends done", async (t) => {
    const s = await startTestService(t, { engine: { stepDelayMs: 0, tokenDelayMs: 25, waitPollMs: 50, localJobTimeoutMs: 60_000 } });
    const token = await s.signUp();
    const created = await s.api("POST", "/api/tasks", {
      token,
      body: {
        title: "Write a python helper", prompt: "Write a python helper #steps=1", auto_resume: true, project_name: "Local", project_id: null,
        project_dir: "/home/user/proj", execution: "local", execution_os: "linux", auto_exec: false,
      },
    });
    assert.equal(created.status, 200);
    const task = created.body;
    assert.deepEqual([task.title, task.execution, task.execution_os, task.project_dir, task.auto_exec], ["Write a python helper", "local", "linux", "/home/user/proj", false]);
    assert.ok(["queued", "running"].includes(task.status));

    const ticket = (await s.api("POST", "/api/auth/ws-ticket", { token, body: {} })).body;
    assert.equal(ticket.expires_in, 60);
    const socket = await openSocket(`${wsBase(s.url)}/ws/tasks/${encodeURIComponent(task.id)}?ticket=${encodeURIComponent(ticket.ticket)}`);
    let eventsAtFirstToken: string[] | null = null;
    socket.ws.on("message", (data) => {
      if (JSON.parse(String(data)).kind === "agent.token" && eventsAtFirstToken === null) {
        eventsAtFirstToken = [];
        void s.api("GET", `/api/tasks/${task.id}/events`, { token }).then((answer) => {
          eventsAtFirstToken = answer.body.map((event: { kind: string }) => event.kind);
        });
      }
    });
    await assert.rejects(openSocket(`${wsBase(s.url)}/ws/tasks/${task.id}?ticket=${encodeURIComponent(ticket.ticket)}`), /HTTP 401/);

    const approval = await waitFor(async () => (await s.api("GET", `/api/approvals?task_id=${task.id}`, { token })).body[0], 10_000, "the approval");
    assert.equal(approval.status, "pending");
    assert.equal(approval.agent, "coder");
    assert.equal(approval.payload.files[0].path, "write-a-python-helper.py");
    assert.match(approval.payload.files[0].diff, /^--- \/dev\/null\n\+\+\+ b\/write-a-python-helper\.py\n@@ -0,0 \+1,\d+ @@\n\+# Write a python helper #steps=1/);
    assert.equal((await s.api("GET", "/api/tasks/" + task.id, { token })).body.status, "running");
    assert.equal((await s.api("POST", `/api/approvals/${approval.id}/decide`, { token, body: { decision: "approved" } })).status, 200);
    const again = await s.api("POST", `/api/approvals/${approval.id}/decide`, { token, body: { decision: "rejected" } });
    assert.deepEqual([again.status, again.body.detail], [409, "already_decided"]);

    const handled: string[] = [];
    const seenTypes: string[] = [];
    await waitFor(async () => {
      const current = (await s.api("GET", `/api/tasks/${task.id}`, { token })).body;
      if (current.status === "done" || current.status === "failed") return current;
      const jobs = (await s.api("GET", `/api/local/jobs?task_id=${task.id}`, { token })).body;
      for (const job of jobs) {
        if (handled.includes(job.id)) continue;
        const accept = await s.api("POST", `/api/local/jobs/${job.id}/accept`, { token, body: {} });
        assert.deepEqual(accept.body, { ok: true, duplicate: false, cancel_requested: false });
        const duplicate = await s.api("POST", `/api/local/jobs/${job.id}/accept`, { token, body: {} });
        assert.deepEqual(duplicate.body, { ok: false, duplicate: true, cancel_requested: false });
        handled.push(job.id);
        seenTypes.push(job.type);
        const result = job.type === "write_patch"
          ? { ok: true, files: job.payload.files.map((file: { path: string }) => ({ path: file.path, ok: true, error: "" })) }
          : { ok: true, status: "completed", exit_code: 0, stdout: `ran ${job.payload.cmd.join(" ")}`, stderr: "", shell: "sh" };
        const posted = await s.api("POST", `/api/local/jobs/${job.id}/result`, { token, body: result });
        assert.deepEqual(posted.body, { ok: true, duplicate: false, job_status: "done" });
        const repeated = await s.api("POST", `/api/local/jobs/${job.id}/result`, { token, body: result });
        assert.equal(repeated.body.duplicate, true);
      }
      return undefined;
    }, 15_000, "the task to finish");

    const done = await waitForStatus(s, token, task.id, ["done"]);
    assert.equal(done.last_error, null);
    assert.deepEqual(seenTypes, ["write_patch", "run_command", "run_command"]);

    const events = (await s.api("GET", `/api/tasks/${task.id}/events`, { token })).body;
    const kinds = events.map((event: { kind: string }) => event.kind);
    assert.deepEqual(kinds.slice(0, 3), ["task_started", "model_routed", "step_status"]);
    assert.deepEqual(kinds.slice(-3), ["task_report", "task_completed", "task_done"]);
    for (const kind of ["plan_ready", "approval_requested", "approval_decided", "local_job_created", "patch_applied", "command_executed", "command_result", "step_summary", "agent_called"]) {
      assert.ok(kinds.includes(kind), kind);
    }
    assert.deepEqual(events.map((event: { seq: number }) => event.seq), events.map((_: unknown, index: number) => index + 1));
    const commands = events.filter((event: { kind: string }) => event.kind === "command_result");
    assert.deepEqual(commands.map((event: any) => [event.data.executor, event.data.exit_code, event.data.stdout]), [
      ["local", 0, "ran ls -la"],
      ["local", 0, "ran cat write-a-python-helper.py"],
    ]);
    const patch = events.find((event: { kind: string }) => event.kind === "patch_applied");
    assert.deepEqual(patch.data.results, [{ path: "write-a-python-helper.py", ok: true, error: "" }]);
    const report = events.find((event: { kind: string }) => event.kind === "task_report");
    assert.equal(report.data.model, "Quorix Coder M");
    assert.ok(report.data.duration_ms > 0);

    await waitFor(() => socket.frames.some((frame) => frame.kind === "task_done") || undefined, 5_000, "the task_done frame");
    const frameKinds = socket.frames.map((frame) => frame.kind);
    const firstToken = frameKinds.indexOf("agent.token");
    assert.ok(frameKinds.indexOf("agent.reasoning") >= 0 && frameKinds.indexOf("agent.reasoning") < firstToken);
    assert.ok(frameKinds.indexOf("task_report") > firstToken);
    assert.equal(frameKinds.at(-1), "task_done");
    const streamed = socket.frames.filter((frame) => frame.kind === "agent.token").map((frame) => frame.data.text).join("");
    assert.equal(streamed, report.data.text);
    await waitFor(() => eventsAtFirstToken !== null && eventsAtFirstToken.length > 0 ? eventsAtFirstToken : undefined, 5_000, "the events at the first token");
    assert.ok(!eventsAtFirstToken!.includes("task_report"), "the stream runs ahead of the task_report event");
    socket.ws.close();

    const chat = await s.api("GET", `/api/chat/${task.id}`, { token });
    assert.deepEqual(chat.body.map((message: { role: string }) => message.role), ["user", "assistant"]);
    assert.equal(chat.body[1].content, report.data.text);
  });

  it("fails the task when the local check command fails, with the reason in the diagnosis", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const task = (await s.api("POST", "/api/tasks", {
      token, body: { title: "Check it", prompt: "Check it #fail #steps=1", project_dir: "C:\\work\\app", execution: "local", execution_os: "windows", auto_exec: true },
    })).body;
    await waitFor(async () => {
      const current = (await s.api("GET", `/api/tasks/${task.id}`, { token })).body;
      if (current.status === "failed") return true;
      for (const job of (await s.api("GET", `/api/local/jobs?task_id=${task.id}`, { token })).body) {
        await s.api("POST", `/api/local/jobs/${job.id}/accept`, { token, body: {} });
        const failing = job.type === "run_command" && job.payload.cmd.includes("type");
        await s.api("POST", `/api/local/jobs/${job.id}/result`, {
          token,
          body: job.type === "write_patch" ? { ok: true, files: [] } : { ok: !failing, status: failing ? "error" : "completed", exit_code: failing ? 1 : 0, stdout: "", stderr: failing ? "The system cannot find the file specified." : "", error: failing ? "The system cannot find the file specified." : undefined, shell: "cmd" },
        });
      }
      return undefined;
    }, 10_000, "the task to fail");
    const failed = (await s.api("GET", `/api/tasks/${task.id}`, { token })).body;
    assert.match(failed.last_error, /^Check failed: cmd \/c type missing-\d{4}\.txt → exit 1 \(The system cannot find the file specified\.\)$/);
    assert.equal(failed.failure_reason, "verification_failed");
    const diagnosis = (await s.api("GET", `/api/tasks/${task.id}/diagnosis`, { token })).body;
    assert.equal(diagnosis.stop_reason, "verification_failed");
    assert.equal(diagnosis.verification.passed, false);
    assert.equal(diagnosis.stop_reason_detail.exit_code, 1);
    assert.equal(diagnosis.stop_reason_detail.stderr_first_1kb, "The system cannot find the file specified.");
    const kinds = (await s.api("GET", `/api/tasks/${task.id}/events`, { token })).body.map((event: { kind: string }) => event.kind);
    assert.deepEqual(kinds.slice(-3), ["problem_detected", "task_failed", "task_done"]);
  });
});

describe("task stream sockets", () => {
  it("needs a fresh ticket of the task's owner and an allowed origin", async (t) => {
    const s = await startTestService(t);
    const owner = await s.signUp();
    const other = await s.signUp();
    const task = (await s.api("POST", "/api/tasks", { token: owner, body: { title: "x", prompt: "x", auto_exec: false } })).body;
    const url = (ticket: string) => `${wsBase(s.url)}/ws/tasks/${task.id}?ticket=${encodeURIComponent(ticket)}`;
    await assert.rejects(openSocket(`${wsBase(s.url)}/ws/tasks/${task.id}`), /HTTP 401/);
    await assert.rejects(openSocket(url("forged")), /HTTP 401/);
    const foreign = (await s.api("POST", "/api/auth/ws-ticket", { token: other, body: {} })).body.ticket;
    await assert.rejects(openSocket(url(foreign)), /HTTP 404/);
    const expired = (await s.api("POST", "/api/auth/ws-ticket", { token: owner, body: {} })).body.ticket;
    s.clock.advance(61_000);
    await assert.rejects(openSocket(url(expired)), /HTTP 401/);
    const fromEvilPage = (await s.api("POST", "/api/auth/ws-ticket", { token: owner, body: {} })).body.ticket;
    await assert.rejects(openSocket(url(fromEvilPage), { origin: "https://evil.example" }), /HTTP 403/);
    const desktop = (await s.api("POST", "/api/auth/ws-ticket", { token: owner, body: {} })).body.ticket;
    const socket = await openSocket(url(desktop), { origin: "quorix://localhost" });
    socket.ws.close();
    await socket.closed;
    assert.equal((await s.api("POST", "/api/auth/ws-ticket", { body: {} })).status, 401);
  });

  it("stops streaming at once when the task is cancelled", async (t) => {
    const s = await startTestService(t, { engine: { stepDelayMs: 0, tokenDelayMs: 20, waitPollMs: 50, localJobTimeoutMs: 60_000 } });
    const token = await s.signUp();
    const task = (await s.api("POST", "/api/tasks", { token, body: { title: "Long", prompt: "Long report #long #steps=1", auto_exec: false } })).body;
    const ticket = (await s.api("POST", "/api/auth/ws-ticket", { token, body: {} })).body.ticket;
    const socket = await openSocket(`${wsBase(s.url)}/ws/tasks/${task.id}?ticket=${encodeURIComponent(ticket)}`);
    const approval = await waitFor(async () => (await s.api("GET", `/api/approvals?task_id=${task.id}`, { token })).body[0], 5_000, "approval");
    await s.api("POST", `/api/approvals/${approval.id}/decide`, { token, body: { decision: "approved" } });
    await waitFor(() => socket.frames.filter((frame) => frame.kind === "agent.token").length >= 5 || undefined, 10_000, "streamed tokens");
    await s.api("POST", `/api/tasks/${task.id}/cancel`, { token, body: {} });
    const cancelledAt = socket.frames.findIndex((frame) => frame.kind === "task_done");
    assert.deepEqual(socket.frames[cancelledAt]?.data, { status: "cancelled" });
    await new Promise((resolve) => setTimeout(resolve, 200));
    assert.equal(socket.frames.length, cancelledAt + 1, "no frame after the task ended");
    const kinds = (await s.api("GET", `/api/tasks/${task.id}/events`, { token })).body.map((event: { kind: string }) => event.kind);
    assert.ok(!kinds.includes("task_report"));
    assert.deepEqual(kinds.slice(-2), ["task_cancelled", "task_done"]);
    socket.ws.close();
  });
});
