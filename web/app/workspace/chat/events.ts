/**
 * How a task's server events become chat messages, tool lines and the status line. Pure: the
 * poll hands in the events past its cursor and appends whatever comes back.
 */
import type { Approval, TaskEvent } from "@quorix/protocol";
import { commandToString } from "../../../lib/agent.ts";
import { formatDuration } from "../../../lib/format.ts";
import { t } from "../../../lib/i18n/index.ts";
import type { ChatMessage, PatchEntry, ToolItem } from "./types.ts";
import { failureCause } from "./failure-reason.ts";
import type { NoticeText } from "./notice-text.ts";

type Data = Record<string, unknown>;

const dataOf = (event: { data?: unknown }): Data =>
  event.data !== null && typeof event.data === "object" && !Array.isArray(event.data) ? (event.data as Data) : {};
const text = (value: unknown): string => (typeof value === "string" ? value : "");

/** The first `n` characters (not UTF-16 units) of a text. */
function cut(value: string, n: number): string {
  const chars = Array.from(value);
  return chars.length <= n ? value : chars.slice(0, n).join("");
}

/** The progress text one event gives, or null when it says nothing about progress. */
function statusOf(event: TaskEvent): string | null {
  const data = dataOf(event);
  switch (event.kind) {
    case "step_status": {
      const status = data.status;
      if (status === "planning") return t("statusPlanning");
      if (status === "thinking") return t("statusThinking");
      if (status === "editing") {
        const files = Array.isArray(data.files) ? data.files.filter((f): f is string => typeof f === "string" && f !== "") : [];
        return t("statusEditing", { files: files.length > 0 ? files.slice(0, 3).join(", ") : "…" });
      }
      if (status === "running_command") return t("statusCommand", { cmd: cut(text(data.cmd), 60) });
      return null;
    }
    case "agent_retry": {
      const reason = text(data.reason);
      if (reason === "truncated") return t("statusRetryTruncated");
      if (reason === "empty_response") return t("statusRetryEmpty");
      if (reason.startsWith("invalid_json")) return t("statusRetryJson");
      return null;
    }
    case "local_job_created":
      if (data.type === "write_patch") return t("statusWritingLocal");
      if (data.type === "run_command") return t("statusCommandLocal", { cmd: cut(commandToString(data.cmd ?? ""), 60) });
      return null;
    case "approval_requested":
      return t("statusApproval");
    default:
      return null;
  }
}

/** The status line: the newest event that tells progress, or "" (the bar then says it is working). */
export function statusLineOf(events: readonly TaskEvent[]): string {
  for (let i = events.length - 1; i >= 0; i--) {
    const line = statusOf(events[i]!);
    if (line !== null) return line;
  }
  return "";
}

// A local executor reports what it ran through the user's shell; the wrapper is noise in the chat.
const SHELL_WRAPPER = /^(?:bash|sh)\s+-l?c\s+/;

function commandTool(data: Data): ToolItem | null {
  const command = Array.isArray(data.cmd) ? data.cmd.map(String).join(" ") : text(data.cmd);
  if (command === "") return null;
  const shown = data.executor === "local" ? command.replace(SHELL_WRAPPER, "") : command;
  const exit = typeof data.exit_code === "number" ? String(data.exit_code) : "—";
  const output = cut((text(data.stdout).trim() || text(data.stderr).trim()).replace(/```/g, "``"), 800);
  const item: ToolItem = {
    icon: "$",
    label: cut(shown.split(/\s+/, 1)[0] ?? "", 12),
    head: cut(shown, 90) + " → exit " + exit,
    color: exit === "0" ? "accent-cyan" : "warn",
  };
  if (output !== "") item.body = "```\n" + output + "\n```";
  return item;
}

function patchTool(data: Data): ToolItem | null {
  const results = (Array.isArray(data.results) ? data.results : [])
    .filter((r): r is Data => r !== null && typeof r === "object")
    .map((r) => ({ path: text(r.path).trim(), failed: r.ok === false }))
    .filter((r) => r.path !== "");
  if (results.length === 0) return null;
  const anyFailed = results.some((r) => r.failed);
  return {
    icon: "✎",
    label: "write",
    head: cut(results.map((r) => r.path).join(", "), 90),
    body: results.map((r) => (r.failed ? "- ✗ `" : "- `") + r.path + "`").join("\n"),
    color: anyFailed ? "warn" : "accent-purple",
  };
}

function planMessage(data: Data): string | null {
  const entries = Array.isArray(data.plan) ? data.plan : [];
  const lines: string[] = [];
  entries.forEach((entry, index) => {
    const record = entry !== null && typeof entry === "object" ? (entry as Data) : {};
    const name = (typeof entry === "string" ? entry : text(record.name)).trim();
    const detail = text(record.detail).trim();
    // An entry without a name is left out but keeps its place, so the numbers match the server's.
    if (name === "") return;
    lines.push(index + 1 + ". **" + name + "**" + (detail ? " — " + detail : ""));
  });
  return lines.length > 0 ? "📋 **" + t("evtPlanTitle") + "**\n" + lines.join("\n") : null;
}

function problemMessage(data: Data): string | null {
  if (data.problem === "invalid_json") {
    const attempt = typeof data.attempt === "number" ? data.attempt : 1;
    return "⚠️ " + t(attempt >= 2 ? "evtProblemInvalidJsonRetry" : "evtProblemInvalidJson");
  }
  if (data.problem === "empty_response") return "⚠️ " + t("evtProblemEmptyResponse");
  return null;
}

/** The report's text with its footer (model and duration) under a rule. */
function reportMessage(data: Data): string | null {
  const body = text(data.text).trim();
  if (body === "") return null;
  const duration = typeof data.duration_ms === "number" && data.duration_ms > 0 ? formatDuration(data.duration_ms) : "";
  const footer = [text(data.model).trim(), duration].filter((part) => part !== "").join(" · ");
  return footer === "" ? body : body + "\n\n---\n🤖 " + footer;
}

/** The report's own text, which the stream may already have shown. */
export function reportTextOf(event: TaskEvent): string {
  return event.kind === "task_report" ? text(dataOf(event).text).trim() : "";
}

/** What one event adds to the chat: a tool line, a message, or nothing. */
export type EventOutput = { tool: ToolItem } | { message: string } | null;

export function eventOutput(event: TaskEvent): EventOutput {
  const data = dataOf(event);
  switch (event.kind) {
    case "command_result": {
      const tool = commandTool(data);
      return tool ? { tool } : null;
    }
    case "patch_applied": {
      const tool = patchTool(data);
      return tool ? { tool } : null;
    }
    case "plan_ready":
      return wrap(planMessage(data));
    case "problem_detected":
      return wrap(problemMessage(data));
    case "step_summary":
      return wrap(text(data.summary).trim() || null);
    case "task_report":
      return wrap(reportMessage(data));
    default:
      return null;
  }
}

const wrap = (message: string | null): EventOutput => (message === null ? null : { message });

/**
 * Messages for newly seen events, in order. Consecutive tool lines are grouped into one message
 * with empty content; any other message closes the group.
 */
export function convertEvents(events: readonly TaskEvent[]): ChatMessage[] {
  const out: ChatMessage[] = [];
  let group: ToolItem[] = [];
  const closeGroup = () => {
    if (group.length > 0) out.push({ role: "assistant", content: "", toolItems: group });
    group = [];
  };
  for (const event of events) {
    const output = eventOutput(event);
    if (output === null) continue;
    if ("tool" in output) {
      group.push(output.tool);
      continue;
    }
    closeGroup();
    out.push({ role: "assistant", content: output.message });
  }
  closeGroup();
  return out;
}

/** Patch entries of an approval: of its first 10 files, those with a path. */
function patchOf(approval: Approval): PatchEntry[] {
  const files = Array.isArray(approval.payload?.files) ? approval.payload.files.slice(0, 10) : [];
  const entries: PatchEntry[] = [];
  for (const file of files as unknown[]) {
    if (file === null || typeof file !== "object") continue;
    const record = file as Data;
    const path = text(record.path);
    if (path === "") continue;
    entries.push({ path, content: text(record.content), diff: text(record.diff) });
  }
  return entries;
}

/** The pending message that asks the user to decide on a server approval. */
export function approvalMessage(approval: Approval): ChatMessage {
  const message: ChatMessage = {
    role: "assistant",
    content: "⚠️ " + t("approvalAsk", { reason: text(approval.reason) || text(approval.agent) }),
    confirmCmd: "approval:" + approval.id,
  };
  const patch = patchOf(approval);
  if (patch.length > 0) message.patch = patch;
  return message;
}

export type EndStatus = "done" | "failed" | "cancelled";

export function isEndStatus(status: unknown): status is EndStatus {
  return status === "done" || status === "failed" || status === "cancelled";
}

/**
 * The closing notice of a task that ended, by dictionary key; a failure names its cause in words,
 * never as a code (the service's own message as it came).
 */
export function endNoticeText(status: EndStatus, task: { last_error?: unknown; failure_reason?: unknown }): NoticeText {
  if (status === "done") return { icon: "✅", key: "taskDoneMsg" };
  if (status === "cancelled") return { icon: "⏹", key: "taskCancelledMsg" };
  const cause = failureCause(task);
  return { icon: "❌", key: "taskFailedMsg", values: { error: typeof cause === "string" ? cause : { key: cause.key } } };
}
