import { describe, expect, it } from "vitest";
import { commandLine, timelinePhases, totalDurationMs, type TaskEventLike } from "./timeline-phases.ts";

/** Events as the service records them, one second apart unless a time is given. */
function events(list: readonly (readonly [string, Record<string, unknown>, number?])[]): TaskEventLike[] {
  let clock = Date.parse("2026-12-13T10:00:00Z");
  return list.map(([kind, data, step]) => {
    clock += step ?? 1000;
    return { kind, data, ts: new Date(clock).toISOString() };
  });
}

// A task as the scripted agent runs it: a plan, a file the person refused, a file written, a
// command refused and a check skipped because its file was never written, then its end.
const RUN = events([
  ["task_started", { title: "Сделать API" }],
  ["model_routed", { name: "Fast", model: "q-fast" }],
  ["step_status", { status: "planning" }],
  ["agent_called", { agent: "planner", tokens: 1200, duration_ms: 700 }],
  ["plan_ready", { plan: [{ name: "## Модель" }, { name: "Проверка" }] }],
  ["step_status", { status: "editing", step: 1, files: ["app/models.py"] }, 2000],
  ["approval_requested", { approval_id: "a1", reason: "write" }],
  ["approval_decided", { approval_id: "a1", decision: "rejected" }, 5000],
  ["step_summary", { summary: "Файл не создан\nподробности" }],
  ["step_status", { status: "editing", step: 2, files: ["app/api.py", "app/util.py"] }],
  ["local_job_created", { job_id: "j1", type: "write_patch", files: ["app/api.py", "app/util.py"] }],
  ["local_job_result", { job_id: "j1", ok: false }],
  ["patch_applied", { results: [{ path: "app/api.py", ok: true }, { path: "app/util.py", ok: false, error: "disk full" }] }, 1500],
  ["step_status", { status: "running_command", step: 3, cmd: "pytest -q" }],
  ["local_job_created", { job_id: "j2", type: "run_command", cmd: ["pytest", "-q"] }],
  ["command_refused", { cmd: ["pytest", "-q"], step: 3 }],
  ["step_status", { status: "running_command", step: 4, cmd: "python app/models.py" }],
  ["command_skipped", { cmd: ["python", "app/models.py"], reason: "not_written" }],
  ["task_report", { text: "## Отчёт", duration_ms: 900 }],
  ["task_failed", { error: "Команда отклонена: pytest -q", reason: "command_refused" }, 2000],
  ["task_done", { status: "failed" }],
]);

describe("timeline phases", () => {
  it("tells a task's run step by step: files and commands as they ended, notes in order, lengths between beginnings", () => {
    const phases = timelinePhases(RUN);
    expect(phases.map((phase) => [phase.kind, phase.step, phase.durationMs])).toEqual([
      ["start", null, 2000],
      ["planning", null, 4000],
      ["editing", 1, 8000],
      ["editing", 2, 4500],
      ["running", 3, 3000],
      ["running", 4, 2000],
      ["report", null, 2000],
      ["failed", null, null],
    ]);
    const [start, planning, first, second, refused, skipped, , end] = phases;
    expect(start!.notes).toEqual([{ kind: "model", name: "Fast" }]);
    expect(planning!.notes).toEqual([
      { kind: "agent", agent: "planner", tokens: 1200 },
      { kind: "plan", steps: ["## Модель", "Проверка"] },
    ]);
    expect(first!.files).toEqual([{ path: "app/models.py", outcome: "rejected" }]);
    expect(first!.notes.map((note) => note.kind)).toEqual(["approval-asked", "rejected", "text"]);
    expect(first!.notes[2]).toEqual({ kind: "text", text: "Файл не создан" });
    expect(second!.files).toEqual([
      { path: "app/api.py", outcome: "written" },
      { path: "app/util.py", outcome: "failed" },
    ]);
    expect(refused!.commands).toEqual([{ cmd: "pytest -q", outcome: "refused", exitCode: null }]);
    expect(skipped!.commands).toEqual([{ cmd: "python app/models.py", outcome: "skipped", exitCode: null }]);
    expect(end!.notes).toEqual([{ kind: "text", text: "Команда отклонена: pytest -q" }]);
  });

  it.each([
    ["a command that failed its check", [["command_executed", { cmd: ["npm", "test"], exit_code: 1, duration_ms: 800 }]], { cmd: "npm test", outcome: "exit", exitCode: 1 }],
    ["a command that passed", [["command_executed", { cmd: "ls", exit_code: 0 }]], { cmd: "ls", outcome: "ok", exitCode: 0 }],
    ["a command whose end is unknown", [["command_executed", { cmd: "sleep 9", exit_code: null }]], { cmd: "sleep 9", outcome: "exit", exitCode: null }],
  ] as const)("%s reads as it ended", (_name, list, command) => {
    const phases = timelinePhases(events([["step_status", { status: "running_command", step: 1, cmd: command.cmd }], ...list]));
    expect(phases.map((phase) => phase.commands)).toEqual([[command]]);
  });

  it("says how a task ended once, by its own event, and reports a stop as a stop", () => {
    const stopped = timelinePhases(events([["task_started", {}], ["task_cancelled", {}], ["task_done", { status: "cancelled" }]]));
    expect(stopped.map((phase) => phase.kind)).toEqual(["start", "cancelled"]);
    const onlyDone = timelinePhases(events([["task_started", {}], ["task_done", { status: "done" }]]));
    expect(onlyDone.map((phase) => phase.kind)).toEqual(["start", "done"]);
  });

  it("keeps files of a task still running as waiting, and calls them not written once it ended", () => {
    const running = events([["step_status", { status: "editing", step: 1, files: ["a.txt"] }]]);
    expect(timelinePhases(running)[0]!.files).toEqual([{ path: "a.txt", outcome: "pending" }]);
    const ended = [...running, { kind: "task_cancelled", data: {}, ts: "2026-12-13T11:00:00Z" }];
    expect(timelinePhases(ended)[0]!.files).toEqual([{ path: "a.txt", outcome: "untouched" }]);
  });

  it("takes the reported lengths when the times are missing, and survives junk", () => {
    const untimed = [
      { kind: "step_status", data: { status: "thinking" }, ts: "" },
      { kind: "agent_called", data: { agent: "coder", tokens: "many", duration_ms: "1500" }, ts: null },
      { kind: "something_new", data: null, ts: 5 },
      { kind: "patch_applied", data: { results: "nope" }, ts: "not a time" },
    ];
    const phases = timelinePhases(untimed);
    expect(phases.map((phase) => [phase.kind, phase.durationMs])).toEqual([["thinking", 1500]]);
    expect(phases[0]!.notes).toEqual([{ kind: "agent", agent: "coder", tokens: null }]);
    expect(timelinePhases([])).toEqual([]);
  });

  it("a repeated status of the same step is the same phase", () => {
    const phases = timelinePhases(events([["step_status", { status: "editing", step: 1, files: ["a"] }], ["step_status", { status: "editing", step: 1, files: ["b"] }]]));
    expect(phases.map((phase) => phase.files.map((file) => file.path))).toEqual([["a", "b"]]);
  });

  it("measures the whole task from its first event to its last", () => {
    expect(totalDurationMs(RUN)).toBe(Date.parse(RUN.at(-1)!.ts as string) - Date.parse(RUN[0]!.ts as string));
    expect(totalDurationMs(RUN.slice(0, 1))).toBeNull();
    expect(commandLine(["git", "status"])).toBe("git status");
  });
});
