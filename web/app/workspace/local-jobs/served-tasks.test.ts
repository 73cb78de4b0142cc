import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { LocalJob, LocalJobResult } from "@quorix/protocol";
import { commandToString, textToBase64 } from "../../../lib/agent.ts";
import { locale } from "../../../lib/i18n/index.ts";
import { LocalJobRunner, type RunnerServices } from "./runner.ts";
import { localTasksUnderWay, type ServedTask } from "./served-tasks.ts";

const task = (id: string, status: string, execution: "local" | "server", project_dir: string | null): ServedTask =>
  ({ id, status, execution, project_dir }) as ServedTask;

const job = (id: string, taskId: string, cmd: string): LocalJob =>
  ({ id, task_id: taskId, type: "run_command", status: "pending", created_at: new Date().toISOString(), payload: { cmd } }) as LocalJob;

/** A service whose jobs are kept per task, and a runner whose chat shows `shown` and whose list holds `others`. */
function world(jobsByTask: Record<string, LocalJob[]>) {
  const state = { shown: "", others: [] as string[], listed: [] as string[], ran: [] as string[], posted: [] as Array<{ id: string; result: LocalJobResult }> };
  const services: RunnerServices = {
    listLocalJobs: async (taskId) => (state.listed.push(taskId), (jobsByTask[taskId] ?? []).filter((j) => !state.posted.some((p) => p.id === j.id))),
    acceptLocalJob: async () => ({ ok: true, job_status: "accepted" }) as never,
    cancelLocalJob: async () => ({ ok: true, job_status: "cancelled" }) as never,
    postJobResult: async (id, result) => void state.posted.push({ id, result }),
    cancelLocalRun: async () => true,
    agentHealthy: async () => true,
    runLocalCommand: async (line, dir, runId) => (state.ran.push(runId + " " + line + " in " + dir), { status: "completed", returncode: 0, stdout: "", stderr: "" }),
    writeLocalFile: async () => ({ ok: true, code: "ok" }),
    commandToString,
    textToBase64,
    isAgentUnavailable: () => false,
    now: () => Date.now(),
  };
  const runner = new LocalJobRunner(services, {
    currentTaskId: () => state.shown,
    otherTaskIds: () => state.others,
    localDir: () => "/home/u/p",
    os: () => "linux",
    notice: () => {},
  });
  return { state, runner };
}

beforeEach(() => {
  locale.value = "en";
});
afterEach(() => {
  locale.value = "ru";
});

describe("the local tasks the runner serves besides the chat's own", () => {
  it("takes the folder's local tasks under way and nothing else", () => {
    const list = [
      task("running", "running", "local", "/home/u/p"),
      task("queued, slash at the end", "queued", "local", "/home/u/p/"),
      task("scheduled", "scheduled", "local", "/home/u/p"),
      task("ended", "done", "local", "/home/u/p"),
      task("paused", "paused_user", "local", "/home/u/p"),
      task("on the server", "running", "server", "/home/u/p"),
      task("another folder", "running", "local", "/home/u/other"),
      task("a folder that only starts the same", "running", "local", "/home/u/p2"),
      task("no folder", "running", "local", null),
    ];
    expect(localTasksUnderWay(list, "/home/u/p")).toEqual(["running", "queued, slash at the end", "scheduled"]);
    expect(localTasksUnderWay(list, "")).toEqual([]);
  });
});

describe("a runner serving several tasks", () => {
  it("runs the jobs of a task whose chat was left, with no chat task shown at all", async () => {
    const { state, runner } = world({ left: [job("j1", "left", "make")] });
    state.others = ["left"];
    await runner.tick();
    expect(state.ran).toEqual(["j1 make in /home/u/p"]);
    expect(state.posted.map((p) => [p.id, p.result.ok])).toEqual([["j1", true]]);
  });

  it("serves the chat's task first and every other task once, each job once", async () => {
    const { state, runner } = world({
      shown: [job("s1", "shown", "echo shown")],
      left: [job("l1", "left", "echo a"), job("l2", "left", "echo b")],
    });
    state.shown = "shown";
    // The shown task may also be in the list of tasks under way: it is still listed once.
    state.others = ["left", "shown"];
    await runner.tick();
    await runner.tick();
    expect(state.listed.slice(0, 2)).toEqual(["shown", "left"]);
    expect(state.listed.filter((id) => id === "shown")).toHaveLength(2);
    expect(state.ran).toEqual(["s1 echo shown in /home/u/p", "l1 echo a in /home/u/p", "l2 echo b in /home/u/p"]);
    expect(state.posted.map((p) => p.id)).toEqual(["s1", "l1", "l2"]);
  });

  it("does nothing without a chat task and without tasks under way", async () => {
    const { state, runner } = world({});
    await runner.tick();
    expect(state.listed).toEqual([]);
  });
});
