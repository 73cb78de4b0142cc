/**
 * A task's events told as phases a person can follow: what the agents did in each step, how long
 * it took, which files it wrote, refused or failed and which commands it ran, refused or skipped.
 * Pure (events in, phases out), so the telling is tested without a page; the dialog only draws it.
 *
 * A phase begins where the service says the work changed (the task started, a step's status,
 * the report, a pause, a resume, the person's message) and ends where the next one begins; the
 * task's end is a phase of its own with no length. Everything between two beginnings belongs to
 * the phase before it.
 */

export type PhaseKind =
  | "start" | "planning" | "thinking" | "editing" | "running" | "report" | "paused" | "resumed" | "message"
  | "done" | "failed" | "cancelled";

export type FileOutcome = "pending" | "written" | "rejected" | "failed" | "untouched";
export type CommandOutcome = "pending" | "ok" | "exit" | "refused" | "skipped";

export interface PhaseFile {
  path: string;
  outcome: FileOutcome;
}

export interface PhaseCommand {
  cmd: string;
  outcome: CommandOutcome;
  exitCode: number | null;
}

/** A line said in words under a phase; the dialog picks the text by `kind`. */
export type PhaseNote =
  | { kind: "agent"; agent: string; tokens: number | null }
  | { kind: "model"; name: string }
  | { kind: "plan"; steps: string[] }
  | { kind: "approval-asked" }
  | { kind: "approved" }
  | { kind: "rejected" }
  | { kind: "retry" }
  | { kind: "text"; text: string };

export interface TimelinePhase {
  kind: PhaseKind;
  /** The step of the task's plan this phase works on, when the service said. */
  step: number | null;
  /** When the phase began (milliseconds since 1970), or null without a readable time. */
  at: number | null;
  /** How long it lasted: until the next phase began, else what its events reported; null when unknown. */
  durationMs: number | null;
  files: PhaseFile[];
  commands: PhaseCommand[];
  notes: PhaseNote[];
}

export interface TaskEventLike {
  kind: string;
  data: unknown;
  ts: unknown;
}

const STATUS_PHASES: Readonly<Record<string, PhaseKind>> = {
  planning: "planning",
  thinking: "thinking",
  editing: "editing",
  running_command: "running",
};

type Data = Record<string, unknown>;

const record = (data: unknown): Data => (data !== null && typeof data === "object" && !Array.isArray(data) ? (data as Data) : {});
const text = (value: unknown): string => (typeof value === "string" ? value : typeof value === "number" ? String(value) : "");
const whole = (value: unknown): number | null => (typeof value === "number" && Number.isInteger(value) ? value : null);
const positive = (value: unknown): number | null => {
  const number = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
  return Number.isFinite(number) && number > 0 ? number : null;
};

/** A command as one line: a list of arguments joined by blanks, a text as it is. */
export function commandLine(cmd: unknown): string {
  if (Array.isArray(cmd)) return cmd.map((part) => text(part)).join(" ");
  return text(cmd);
}

function time(ts: unknown): number | null {
  if (typeof ts !== "string" && typeof ts !== "number") return null;
  if (ts === "") return null;
  const value = new Date(ts).getTime();
  return Number.isNaN(value) ? null : value;
}

/** The first line of a text, cut to `max` characters. */
function firstLine(value: unknown, max = 160): string {
  const line = text(value).trim().split("\n")[0] ?? "";
  return line.length > max ? line.slice(0, max - 1) + "…" : line;
}

interface Building extends TimelinePhase {
  /** The sum of the durations its events reported, for a phase whose end time is unknown. */
  reported: number;
}

function newPhase(kind: PhaseKind, step: number | null, at: number | null): Building {
  return { kind, step, at, durationMs: null, files: [], commands: [], notes: [], reported: 0 };
}

function setFile(phase: Building, path: string, outcome: FileOutcome): void {
  if (path === "") return;
  const known = phase.files.find((file) => file.path === path);
  if (known) known.outcome = outcome;
  else phase.files.push({ path, outcome });
}

function setCommand(phase: Building, cmd: string, outcome: CommandOutcome, exitCode: number | null): void {
  if (cmd === "") return;
  // The latest mention of a command still waiting is this one; a command that already ran and
  // appears again ran again.
  const known = phase.commands.find((item) => item.cmd === cmd && item.outcome === "pending");
  if (known) {
    known.outcome = outcome;
    known.exitCode = exitCode;
  } else phase.commands.push({ cmd, outcome, exitCode });
}

const ENDS: Readonly<Record<string, PhaseKind>> = { task_completed: "done", task_failed: "failed", task_cancelled: "cancelled" };

/** The task's events, oldest first, as phases in the same order. */
export function timelinePhases(events: readonly TaskEventLike[]): TimelinePhase[] {
  const phases: Building[] = [];
  let ended = false;
  const current = (at: number | null): Building => {
    if (phases.length === 0) phases.push(newPhase("start", null, at));
    return phases[phases.length - 1]!;
  };
  const open = (kind: PhaseKind, step: number | null, at: number | null): Building => {
    const phase = newPhase(kind, step, at);
    phases.push(phase);
    return phase;
  };

  for (const event of events) {
    const data = record(event.data);
    const at = time(event.ts);
    const reported = positive(data.duration_ms);
    switch (event.kind) {
      case "task_started":
        if (phases.length === 0) open("start", null, at);
        break;
      case "step_status": {
        const kind = STATUS_PHASES[text(data.status)];
        const step = whole(data.step);
        const last = phases[phases.length - 1];
        // The same status for the same step again is the same phase going on.
        const phase = kind && !(last && last.kind === kind && last.step === step) ? open(kind, step, at) : current(at);
        if (Array.isArray(data.files)) for (const path of data.files) setFile(phase, text(path), "pending");
        if (data.cmd !== undefined) setCommand(phase, commandLine(data.cmd), "pending", null);
        break;
      }
      case "task_report":
        open("report", null, at).reported += reported ?? 0;
        break;
      case "task_paused_limit":
        open("paused", null, at);
        break;
      case "task_resumed":
        open("resumed", null, at);
        break;
      case "user_message": {
        const line = firstLine(data.content);
        const phase = open("message", null, at);
        if (line) phase.notes.push({ kind: "text", text: line });
        break;
      }
      case "task_completed":
      case "task_failed":
      case "task_cancelled": {
        if (ended) break;
        ended = true;
        const phase = open(ENDS[event.kind]!, null, at);
        const error = firstLine(data.error);
        if (error) phase.notes.push({ kind: "text", text: error });
        break;
      }
      case "task_done": {
        // Only an end that no event before it told: the service writes both.
        if (ended) break;
        ended = true;
        const status = text(data.status);
        open(status === "failed" ? "failed" : status === "cancelled" ? "cancelled" : "done", null, at);
        break;
      }
      case "model_routed": {
        const name = text(data.name) || text(data.model);
        if (name) current(at).notes.push({ kind: "model", name });
        break;
      }
      case "agent_called": {
        const phase = current(at);
        phase.notes.push({ kind: "agent", agent: text(data.agent), tokens: whole(data.tokens) });
        phase.reported += reported ?? 0;
        break;
      }
      case "plan_ready": {
        const steps = (Array.isArray(data.plan) ? data.plan : []).map((item) => firstLine(record(item).name ?? item, 80)).filter(Boolean);
        current(at).notes.push({ kind: "plan", steps });
        break;
      }
      case "local_job_created": {
        const phase = current(at);
        // The job repeats what the step announced; only a file or command not named yet is new.
        for (const path of Array.isArray(data.files) ? data.files : []) {
          if (!phase.files.some((file) => file.path === text(path))) setFile(phase, text(path), "pending");
        }
        const cmd = commandLine(data.cmd);
        if (cmd !== "" && !phase.commands.some((item) => item.cmd === cmd)) setCommand(phase, cmd, "pending", null);
        break;
      }
      case "approval_requested":
        current(at).notes.push({ kind: "approval-asked" });
        break;
      case "approval_decided": {
        const phase = current(at);
        const approved = text(data.decision) === "approved";
        phase.notes.push({ kind: approved ? "approved" : "rejected" });
        // A refused change writes nothing: the files it was about are refused with it.
        if (!approved) for (const file of phase.files) if (file.outcome === "pending") file.outcome = "rejected";
        break;
      }
      case "patch_applied": {
        const phase = current(at);
        for (const item of Array.isArray(data.results) ? data.results : []) {
          const result = record(item);
          setFile(phase, text(result.path), result.ok === true ? "written" : "failed");
        }
        break;
      }
      case "command_executed": {
        const phase = current(at);
        const exitCode = whole(data.exit_code);
        setCommand(phase, commandLine(data.cmd), exitCode === 0 ? "ok" : "exit", exitCode);
        phase.reported += reported ?? 0;
        break;
      }
      case "command_refused":
        setCommand(current(at), commandLine(data.cmd), "refused", null);
        break;
      case "command_skipped":
        setCommand(current(at), commandLine(data.cmd), "skipped", null);
        break;
      case "agent_retry":
        current(at).notes.push({ kind: "retry" });
        break;
      case "step_summary": {
        const line = firstLine(data.summary);
        if (line) current(at).notes.push({ kind: "text", text: line });
        break;
      }
      default:
        // Bookkeeping events (job results, stream markers, problems told again by a retry)
        // add nothing a person needs; an event never seen before still has a phase to go to.
        current(at);
    }
  }

  // A task whose end is not yet known has files and commands still under way; once it ended,
  // those that never got an answer did not happen.
  if (ended) {
    for (const phase of phases) {
      for (const file of phase.files) if (file.outcome === "pending") file.outcome = "untouched";
      for (const command of phase.commands) if (command.outcome === "pending") command.outcome = "skipped";
    }
  }

  return phases.map((phase, index) => {
    const next = phases[index + 1];
    const isEnd = phase.kind === "done" || phase.kind === "failed" || phase.kind === "cancelled";
    let durationMs: number | null = null;
    if (!isEnd && phase.at !== null && next?.at != null && next.at >= phase.at) durationMs = next.at - phase.at;
    else if (!isEnd && phase.reported > 0) durationMs = phase.reported;
    const { reported: _reported, ...done } = phase;
    return { ...done, durationMs };
  });
}

/** From the first event to the last, when both times are known. */
export function totalDurationMs(events: readonly TaskEventLike[]): number | null {
  const times = events.map((event) => time(event.ts)).filter((value): value is number => value !== null);
  if (times.length < 2) return null;
  const span = times[times.length - 1]! - times[0]!;
  return span > 0 ? span : null;
}
