import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { LocalJob, LocalJobResult } from "@quorix/protocol";
import type { ExecuteAnswer, WriteResult } from "../../../lib/agent.ts";
import { commandToString, textToBase64 } from "../../../lib/agent.ts";
import { locale } from "../../../lib/i18n/index.ts";
import { noticeString, type NoticeText } from "../chat/notice-text.ts";
import { LocalJobRunner, type RunnerServices } from "./runner.ts";

const MINUTE = 60_000;
const START = Date.parse("2026-12-13T12:00:00Z");

function commandJob(id: string, cmd: string[] | string, createdMinutesAgo = 0): LocalJob {
  return { id, task_id: "t1", type: "run_command", status: "pending", created_at: new Date(START - createdMinutesAgo * MINUTE).toISOString(), payload: { cmd } };
}

function writeJob(id: string, paths: string[]): LocalJob {
  return { id, task_id: "t1", type: "write_patch", status: "pending", created_at: new Date(START).toISOString(), payload: { files: paths.map((path) => ({ path, content: "x " + path })) } };
}

/** A service and agent that answer from tables and write down every call in order. */
function fakeWorld() {
  const calls: string[] = [];
  const posted: Array<{ id: string; result: LocalJobResult }> = [];
  const world = {
    clock: START,
    jobs: [] as LocalJob[],
    healthy: true,
    accept: { ok: true, duplicate: false, cancel_requested: false },
    commandAnswer: (_line: string): ExecuteAnswer | null => ({ status: "completed", returncode: 0, stdout: "ok\n", stderr: "" }),
    writeAnswer: (_path: string): WriteResult => ({ ok: true, code: "ok" }),
    postFailures: 0,
    cancelStatus: "cancel_requested" as string,
    cancelError: null as unknown,
    /** The notices as the chat keeps them, and as they read when they were given. */
    said: [] as NoticeText[],
    notices: [] as string[],
    calls,
    posted,
  };
  const services: RunnerServices = {
    listLocalJobs: async () => (calls.push("list"), world.jobs),
    acceptLocalJob: async (id) => (calls.push("accept " + id), { ...world.accept, job_status: "accepted" } as never),
    cancelLocalJob: async (id) => {
      calls.push("cancel " + id);
      if (world.cancelError !== null) throw world.cancelError;
      return { ok: true, job_status: world.cancelStatus } as never;
    },
    postJobResult: async (id, result) => {
      calls.push("post " + id);
      if (world.postFailures > 0) {
        world.postFailures -= 1;
        throw new Error("service down");
      }
      posted.push({ id, result });
    },
    cancelLocalRun: async (id) => (calls.push("cancel-run " + id), true),
    agentHealthy: async () => world.healthy,
    runLocalCommand: async (line, _dir, runId) => (calls.push("run " + runId + " " + line), world.commandAnswer(line)),
    writeLocalFile: async (path, _data, runId, _append, projectDir) => (calls.push("write " + runId + " " + projectDir + " " + path), world.writeAnswer(path)),
    commandToString,
    textToBase64,
    isAgentUnavailable: () => false,
    now: () => world.clock,
  };
  const runner = new LocalJobRunner(services, {
    currentTaskId: () => "t1",
    localDir: () => "/home/u/p",
    os: () => "linux",
    notice: (said) => {
      world.said.push(said);
      world.notices.push(noticeString(said));
    },
  });
  return { world, runner };
}

beforeEach(() => {
  locale.value = "en";
});
afterEach(() => {
  locale.value = "ru";
  vi.useRealTimers();
});

describe("agent patience", () => {
  it("waits 180 health-check ticks for a job made 14 minutes ago, though its first notice says 1 minute", async () => {
    const { world, runner } = fakeWorld();
    world.healthy = false;
    world.jobs = [commandJob("j1", ["make"], 14)];
    for (let i = 1; i <= 179; i++) await runner.tick();
    expect(world.notices[0]).toBe("⏳ Waiting for the local agent — up to 1 more min");
    // Notices on the 1st tick and every 12th: 1, 12, 24, ..., 168.
    expect(world.notices).toHaveLength(1 + 14);
    expect(world.posted).toEqual([]);
    await runner.tick();
    expect(world.notices.at(-1)).toBe("✗ The local agent never answered — the job failed");
    expect(world.posted).toEqual([{ id: "j1", result: { ok: false, error: "local agent unavailable for 15 minutes" } }]);
    await runner.tick();
    expect(world.calls.filter((c) => c.startsWith("accept"))).toEqual([]);
  });

  it("fails a job whose run finds no agent at the first counted run 15 minutes after it was made", async () => {
    const { world, runner } = fakeWorld();
    world.jobs = [commandJob("j1", ["make"], 14)];
    world.commandAnswer = () => null;
    await runner.tick();
    expect(world.notices.at(-1)).toBe("⏳ Waiting for the local agent — up to 1 more min");
    expect(runner.indicator.value).toEqual({ id: "j1", status: "pending" });
    expect(world.posted).toEqual([]);
    world.clock += MINUTE;
    await runner.tick();
    expect(world.notices.at(-1)).toBe("✗ The local agent never answered — the job failed");
    expect(world.posted).toEqual([{ id: "j1", result: { ok: false, error: "local agent unavailable for 15 minutes" } }]);
    // Taken again on the second tick because the first run left it unhandled.
    expect(world.calls.filter((c) => c.startsWith("run"))).toHaveLength(2);
  });
});

describe("taking jobs", () => {
  it("posts a cancelled result without running a job the service marked for cancelling", async () => {
    const { world, runner } = fakeWorld();
    world.jobs = [commandJob("j1", ["sleep", "100"])];
    world.accept = { ok: true, duplicate: false, cancel_requested: true };
    await runner.tick();
    expect(world.calls.some((c) => c.startsWith("run"))).toBe(false);
    expect(world.posted).toEqual([{ id: "j1", result: { ok: false, status: "cancelled", error: "cancelled by user" } }]);
  });

  it("skips for good a job the service refuses to hand over, and counts a failed accept as accepted", async () => {
    const { world, runner } = fakeWorld();
    world.jobs = [commandJob("j1", "true")];
    world.accept = { ok: false, duplicate: false, cancel_requested: false };
    await runner.tick();
    await runner.tick();
    expect(world.calls.filter((c) => c.startsWith("accept"))).toEqual(["accept j1"]);
    expect(world.calls.some((c) => c.startsWith("run"))).toBe(false);
  });

  it("stops a three-file write at its failed second file", async () => {
    const { world, runner } = fakeWorld();
    world.jobs = [writeJob("w1", ["a.txt", "/sub/b.txt", "c.txt"])];
    world.writeAnswer = (path) => (path.endsWith("b.txt") ? { ok: false, code: "agent_rejected", error: "disk full" } : { ok: true, code: "ok" });
    await runner.tick();
    // Each path goes as the server gave it, without its leading "/", and always with the project folder.
    expect(world.calls.filter((c) => c.startsWith("write"))).toEqual(["write w1:0 /home/u/p a.txt", "write w1:1 /home/u/p sub/b.txt"]);
    expect(world.posted).toEqual([{ id: "w1", result: { ok: false, error: "disk full" } }]);
    expect(world.notices).toEqual(["💻 Running on your computer: writing files: a.txt, /sub/b.txt, c.txt", "✗ Local job failed: disk full"]);
  });

  it("fails a write job with no files, with an empty reason", async () => {
    const { world, runner } = fakeWorld();
    world.jobs = [writeJob("w1", [])];
    await runner.tick();
    expect(world.posted).toEqual([{ id: "w1", result: { ok: false, files: [], error: "" } }]);
    expect(world.notices).toEqual(["💻 Running on your computer: writing files", "✗ Local job failed: "]);
  });

  it.each<{ case: string; answer: ExecuteAnswer; want: LocalJobResult; notice: string }>([
    {
      case: "completed",
      answer: { returncode: 0, stdout: "hi\n" },
      want: { ok: true, status: "completed", exit_code: 0, stdout: "hi\n", stderr: "", shell: "sh" },
      notice: "✅ Command finished (exit 0)",
    },
    {
      case: "timeout without standard error",
      answer: { status: "timeout", returncode: null, stdout: "partial" },
      want: { ok: false, status: "timeout", exit_code: -1, stdout: "partial", stderr: "command timed out", error: "command timed out", shell: "sh" },
      notice: "✗ Local job failed: command timed out",
    },
    {
      case: "error",
      answer: { status: "error", returncode: 2, stderr: "no such file" },
      want: { ok: false, status: "error", exit_code: 2, stdout: "", stderr: "no such file", error: "no such file", shell: "sh" },
      notice: "✗ Local job failed: no such file",
    },
    {
      case: "an error whose output merely reads like a refusal",
      answer: { status: "error", returncode: 1, stderr: "command not approved" },
      want: { ok: false, status: "error", exit_code: 1, stdout: "", stderr: "command not approved", error: "command not approved", shell: "sh" },
      notice: "✗ Local job failed: command not approved",
    },
  ])("reports a command that ended as $case", async ({ answer, want, notice }) => {
    const { world, runner } = fakeWorld();
    world.jobs = [commandJob("c1", ["make", "it so"])];
    world.commandAnswer = () => answer;
    await runner.tick();
    expect(world.calls).toContain("run c1 make 'it so'");
    expect(world.posted).toEqual([{ id: "c1", result: want }]);
    expect(world.notices.at(-1)).toBe(notice);
  });

  it.each([
    { lang: "en" as const, notice: "✗ You refused the command: make 'it so'" },
    { lang: "ru" as const, notice: "✗ Вы отклонили команду: make 'it so'" },
  ])("tells the server the command was not approved and the person ($lang) that they refused it", async ({ lang, notice }) => {
    locale.value = lang;
    const { world, runner } = fakeWorld();
    world.jobs = [commandJob("c1", ["make", "it so"])];
    world.commandAnswer = () => ({ requires_approval: true, command: "make 'it so'" });
    await runner.tick();
    expect(world.posted).toEqual([{ id: "c1", result: { ok: false, error: "command not approved" } }]);
    expect(world.notices.at(-1)).toBe(notice);
  });

  it("runs a job again under the same run id while its command is still running", async () => {
    const { world, runner } = fakeWorld();
    world.jobs = [commandJob("c1", "sleep 5")];
    let answers = [{ status: "running" }, { status: "completed", returncode: 0 }] as ExecuteAnswer[];
    world.commandAnswer = () => answers.shift()!;
    await runner.tick();
    expect(world.posted).toEqual([]);
    await runner.tick();
    expect(world.calls.filter((c) => c.startsWith("run"))).toEqual(["run c1 sleep 5", "run c1 sleep 5"]);
    expect(world.posted.map((p) => p.result.ok)).toEqual([true]);
    answers = [];
  });

  it("posts a result whose posting failed first thing on the next tick", async () => {
    const { world, runner } = fakeWorld();
    world.jobs = [commandJob("c1", "true")];
    world.postFailures = 1;
    await runner.tick();
    expect(world.posted).toEqual([]);
    world.calls.length = 0;
    await runner.tick();
    expect(world.calls.slice(0, 2)).toEqual(["post c1", "list"]);
    expect(world.posted.map((p) => p.id)).toEqual(["c1"]);
  });

  it("never overlaps ticks and ticks every 5 s after the first at once", async () => {
    vi.useFakeTimers();
    const { world, runner } = fakeWorld();
    runner.start();
    runner.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(world.calls.filter((c) => c === "list")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(4999);
    expect(world.calls.filter((c) => c === "list")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(world.calls.filter((c) => c === "list")).toHaveLength(2);
    runner.stop();
    await vi.advanceTimersByTimeAsync(20_000);
    expect(world.calls.filter((c) => c === "list")).toHaveLength(2);
  });
});

describe("cancelling the job in progress", () => {
  it("asks the agent to stop the run when the service answers cancel_requested", async () => {
    const { world, runner } = fakeWorld();
    world.jobs = [commandJob("c1", "sleep 100")];
    world.commandAnswer = () => ({ status: "running" });
    await runner.tick();
    await runner.cancelCurrent();
    expect(world.calls.slice(-2)).toEqual(["cancel c1", "cancel-run c1"]);
    expect(world.notices.at(-1)).toBe("⏳ Cancel requested…");
  });

  it("forgets a cancelled job and its unsent result", async () => {
    const { world, runner } = fakeWorld();
    world.jobs = [commandJob("c1", "true")];
    world.postFailures = 1;
    await runner.tick();
    world.cancelStatus = "cancelled";
    await runner.cancelCurrent();
    expect(runner.indicator.value).toBeNull();
    expect(world.notices.at(-1)).toBe("■ Local job cancelled");
    world.calls.length = 0;
    await runner.tick();
    expect(world.calls.some((c) => c.startsWith("post"))).toBe(false);
  });
});

describe("notices after a switch of language", () => {
  it.each<{ case: string; run(world: ReturnType<typeof fakeWorld>["world"], runner: LocalJobRunner): Promise<void>; russian: string[] }>([
    {
      case: "a write job",
      run: async (world, runner) => {
        world.jobs = [writeJob("w1", ["a.txt"])];
        await runner.tick();
      },
      russian: ["💻 Выполняем на вашем компьютере: запись файлов: a.txt", "✅ Файлы записаны"],
    },
    {
      case: "a command with its exit code",
      run: async (world, runner) => {
        world.jobs = [commandJob("c1", "make")];
        await runner.tick();
      },
      russian: ["💻 Выполняем на вашем компьютере: $ make", "✅ Команда выполнена (exit 0)"],
    },
    {
      case: "a refused command",
      run: async (world, runner) => {
        world.jobs = [commandJob("c1", "make")];
        world.commandAnswer = () => ({ requires_approval: true, command: "make" });
        await runner.tick();
      },
      russian: ["💻 Выполняем на вашем компьютере: $ make", "✗ Вы отклонили команду: make"],
    },
    {
      case: "an agent that does not answer",
      run: async (world, runner) => {
        world.jobs = [commandJob("c1", "make")];
        world.healthy = false;
        await runner.tick();
      },
      russian: ["⏳ Ждём локального агента — ещё до 15 мин"],
    },
    {
      case: "a cancel the service did not get, with the cause in words",
      run: async (world, runner) => {
        world.jobs = [commandJob("c1", "sleep 100")];
        world.commandAnswer = () => ({ status: "running" });
        await runner.tick();
        world.cancelError = new TypeError("Failed to fetch");
        await runner.cancelCurrent();
      },
      russian: ["💻 Выполняем на вашем компьютере: $ sleep 100", "⚠ Не удалось остановить: Нет связи с сервером. Проверьте сеть и попробуйте ещё раз."],
    },
    {
      case: "a failed job, its cause kept as the agent wrote it",
      run: async (world, runner) => {
        world.jobs = [writeJob("w1", ["a.txt"])];
        world.writeAnswer = () => ({ ok: false, code: "agent_rejected", error: "disk full" });
        await runner.tick();
      },
      russian: ["💻 Выполняем на вашем компьютере: запись файлов: a.txt", "✗ Локальное задание не выполнено: disk full"],
    },
  ])("$case reads in Russian once the person switches from English", async ({ run, russian }) => {
    const { world, runner } = fakeWorld();
    await run(world, runner);
    expect(world.notices.join("\n")).not.toMatch(/[а-яё]/i);
    locale.value = "ru";
    expect(world.said.map(noticeString)).toEqual(russian);
  });
});
