import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startTestService, waitFor, type TestService } from "./helpers.ts";

/**
 * The scripted agent tells what happened, not what it planned: files written, rejected or not
 * written, commands run, refused or skipped, and a task whose step was refused does not end done.
 * Each case drives a whole task as the person and the local runner would.
 */

type Job = { id: string; type: string; payload: { cmd?: string[]; files?: { path: string }[] } };
type Result = Record<string, unknown>;

const wrote = (job: Job): Result => ({ ok: true, files: job.payload.files!.map((file) => ({ path: file.path, ok: true, error: "" })) });
const ran = (): Result => ({ ok: true, status: "completed", exit_code: 0, stdout: "ok", stderr: "", shell: "sh" });
/** A local runner that runs everything, except that the person refuses `touch` with `refusal`. */
const refusingTouch = (refusal: string) => (job: Job): Result =>
  job.type === "write_patch" ? wrote(job) : job.payload.cmd![0] === "touch" ? { ok: false, error: refusal } : ran();

interface Case {
  what: string;
  body: Record<string, unknown>;
  /** The decision on the n-th approval (from 1). */
  decide?: (n: number) => "approved" | "rejected";
  answer?: (job: Job) => Result;
  status: "done" | "failed";
  failure_reason: string | null;
  last_error: string | null;
  /** The report, line by line as the person reads it. */
  report: string[];
  /** The checking step's summary. */
  check: string;
  /** Commands that are not reported as run. */
  notRun: string[];
  /** Commands skipped outright: not announced as running, not handed to the person's computer. */
  skipped: string[];
}

const LOCAL = { project_dir: "/home/me/app", execution: "local", execution_os: "linux", auto_exec: true };

const CASES: Case[] = [
  {
    what: "everything runs: done, and the report lists the file and the commands",
    body: { title: "Notes", prompt: "Notes #steps=1", auto_exec: true },
    status: "done", failure_reason: null, last_error: null,
    report: ["## Done: Notes", "", "Files written:", "- `notes.md`", "", "Commands:", "- `ls -la` — exit code 0", "- check `cat notes.md` — exit code 0", "",
      "Next: review the files in the editor and run the project."],
    check: "Check done: the files are in place.",
    notRun: [],
    skipped: [],
  },
  ...["command not approved", "requires approval: touch notes.md.built"].map((refusal): Case => ({
    what: `the person refuses a command ("${refusal}"): the step and the task fail, the check is not run`,
    body: { title: "Notes", prompt: "Notes #steps=1 #build", ...LOCAL },
    answer: refusingTouch(refusal),
    status: "failed", failure_reason: "command_refused", last_error: "Command not run, you did not allow it: touch notes.md.built",
    report: ["## Not finished: Notes", "", "Files written:", "- `notes.md`", "", "Commands:", "- `ls -la` — exit code 0",
      "- `touch notes.md.built` — not run: you did not allow it", "- check `cat notes.md` — skipped after the command above was refused", "",
      "To finish the task, run it again and allow the command, or run the command yourself."],
    check: "The command `touch notes.md.built` did not run: you did not allow it. The rest of the step was skipped.",
    notRun: ["touch notes.md.built", "cat notes.md"],
    skipped: ["cat notes.md"],
  })),
  {
    what: "the person rejects the only change (in Russian): nothing is claimed, the check is skipped, no shell error",
    body: { title: "Заметки", prompt: "Заметки #steps=1", auto_exec: false },
    decide: () => "rejected",
    status: "failed", failure_reason: "changes_rejected", last_error: "Вы отклонили все изменения — ни один файл не записан",
    report: ["## Не завершено: Заметки", "", "Ни один файл не записан.", "", "Не записаны:", "- `zametki.md` — вы отклонили изменение", "",
      "Команды:", "- `ls -la` — код выхода 0", "- проверка `cat zametki.md` — пропущена, файл `zametki.md` не записан", "",
      "Файлы не изменены. Опишите, что поправить, и запустите задачу снова."],
    check: "Проверка `cat zametki.md` пропущена: файл `zametki.md` не записан.",
    notRun: ["cat zametki.md"],
    skipped: ["cat zametki.md"],
  },
  {
    what: "the person rejects one of two changes: done, but partly, and the rejected file is not listed as written",
    body: { title: "Notes", prompt: "Notes #steps=2", auto_exec: false },
    decide: (n) => (n === 2 ? "rejected" : "approved"),
    status: "done", failure_reason: null, last_error: null,
    report: ["## Partly done: Notes", "", "Files written:", "- `notes.md`", "", "Not written:", "- `notes-part2.md` — you rejected the change", "",
      "Commands:", "- `ls -la` — exit code 0", "- check `cat notes.md` — exit code 0", "", "Next: review the written files and what was left undone."],
    check: "Check done: `notes.md` in place.",
    notRun: [],
    skipped: [],
  },
  {
    what: "the second of two local writes fails: the task fails although the check of the first file passed",
    body: { title: "Notes", prompt: "Notes #steps=2", ...LOCAL },
    answer: (job) => job.type === "write_patch" && job.payload.files![0]!.path === "notes-part2.md"
      ? { ok: false, error: "disk full", files: [{ path: "notes-part2.md", ok: false, error: "disk full\nmore detail" }] }
      : job.type === "write_patch" ? wrote(job) : ran(),
    status: "failed", failure_reason: "write_failed", last_error: "File not written: notes-part2.md (disk full)",
    report: ["## Not finished: Notes", "", "Files written:", "- `notes.md`", "", "Not written:", "- `notes-part2.md` — write failed: disk full", "",
      "Commands:", "- `ls -la` — exit code 0", "- check `cat notes.md` — exit code 0", "",
      "Check that the project folder can be written to, and run the task again."],
    check: "Check done: `notes.md` in place.",
    notRun: [],
    skipped: [],
  },
];

/** Plays the person and the local runner until the task ends; returns the task, its events and its jobs. */
async function drive(s: TestService, token: string, c: Case) {
  const task = (await s.api("POST", "/api/tasks", { token, body: c.body })).body;
  assert.ok(task.id, JSON.stringify(task));
  let approvals = 0;
  const answered = new Set<string>();
  await waitFor(async () => {
    const current = (await s.api("GET", `/api/tasks/${task.id}`, { token })).body;
    if (["done", "failed", "cancelled"].includes(current.status)) return true;
    for (const approval of (await s.api("GET", `/api/approvals?task_id=${task.id}`, { token })).body) {
      await s.api("POST", `/api/approvals/${approval.id}/decide`, { token, body: { decision: c.decide!(++approvals) } });
    }
    for (const job of (await s.api("GET", `/api/local/jobs?task_id=${task.id}`, { token })).body as Job[]) {
      if (answered.has(job.id)) continue;
      answered.add(job.id);
      await s.api("POST", `/api/local/jobs/${job.id}/accept`, { token, body: {} });
      await s.api("POST", `/api/local/jobs/${job.id}/result`, { token, body: c.answer!(job) });
    }
    return undefined;
  }, 20_000, `the task of "${c.what}" to end`);
  const final = (await s.api("GET", `/api/tasks/${task.id}`, { token })).body;
  const events = (await s.api("GET", `/api/tasks/${task.id}/events`, { token })).body as { kind: string; data: any }[];
  const jobs = (await s.api("GET", `/api/local/jobs?task_id=${task.id}&status=all`, { token })).body as Job[];
  const diagnosis = (await s.api("GET", `/api/tasks/${task.id}/diagnosis`, { token })).body;
  const chat = (await s.api("GET", `/api/chat/${task.id}`, { token })).body as { role: string; content: string }[];
  return { final, events, jobs, diagnosis, chat };
}

describe("the scripted agent's reports", () => {
  let s: TestService;
  let token: string;
  const cleanups: (() => unknown)[] = [];
  before(async () => {
    s = await startTestService({ after: (fn: () => unknown) => cleanups.push(fn) });
    token = await s.signUp();
  });
  after(async () => {
    for (const cleanup of cleanups) await cleanup();
  });

  for (const c of CASES) {
    it(c.what, async () => {
      const { final, events, jobs, diagnosis, chat } = await drive(s, token, c);
      assert.deepEqual([final.status, final.failure_reason, final.last_error], [c.status, c.failure_reason, c.last_error]);

      const report = events.find((event) => event.kind === "task_report")!.data.text as string;
      assert.deepEqual(report.split("\n"), c.report);
      assert.equal(chat.at(-1)!.content, report, "the chat holds the same report");
      const summaries = events.filter((event) => event.kind === "step_summary");
      assert.equal(summaries.at(-1)!.data.summary, c.check);

      const ranOnServer = events.filter((event) => event.kind === "command_result").map((event) => event.data.cmd.join(" "));
      const sentToComputer = jobs.filter((job) => job.type === "run_command").map((job) => job.payload.cmd!.join(" "));
      const announced = events.filter((event) => event.kind === "step_status" && event.data.cmd).map((event) => event.data.cmd);
      for (const cmd of c.notRun) assert.ok(!ranOnServer.includes(cmd), `${cmd} is not reported as run`);
      for (const cmd of c.skipped) assert.ok(!announced.includes(cmd) && !sentToComputer.includes(cmd), `${cmd} is neither announced nor handed out`);
      assert.ok(!events.some((event) => JSON.stringify(event.data).includes("No such file or directory")));

      const kinds = events.map((event) => event.kind);
      assert.deepEqual(kinds.slice(-2), c.status === "done" ? ["task_completed", "task_done"] : ["task_failed", "task_done"]);
      assert.equal(diagnosis.stop_reason, c.failure_reason ?? "completed");
      if (c.failure_reason === "command_refused") {
        assert.equal(diagnosis.stop_reason_detail.command, "touch notes.md.built");
        const refused = events.find((event) => event.kind === "command_refused")!;
        assert.deepEqual([refused.data.cmd, refused.data.step], [["touch", "notes.md.built"], 3]);
        // The refusal belongs to the checking step: that step's summary says so.
        assert.equal(summaries.at(-1)!.data.step, 3);
      }
    });
  }
});
