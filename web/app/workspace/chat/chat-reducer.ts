/**
 * One chat as data: what it has settled, the task it follows and everything that happened to
 * that task, turned into the message list by one pure function. The follower only fetches and
 * dispatches; the composer's actions are dispatched too; nothing edits the list in place.
 *
 * The followed task keeps its events by sequence number, so a poll that repeats events, answers
 * out of order or skips some cannot show anything twice or out of place: events past a gap wait
 * until the gap is filled. Everything the chat adds itself while a task is followed (echoed
 * lines, notices, replies, approvals, streamed text) is anchored to the number of events shown at
 * that moment, which is where it stays when the list is derived again.
 */
import type { Approval, ServerChatMessage, Task, TaskEvent } from "@quorix/protocol";
import { approvalOutcomes, approvalReason, decidedApprovalId, decidedApprovalMessage, type ApprovalOutcome } from "./approval-outcomes.ts";
import { approvalMessage, endNoticeText, eventOutput, isEndStatus, reportTextOf, statusLineOf, type EndStatus } from "./events.ts";
import { noticeMessage } from "./notice-text.ts";
import type { ChatMessage, DecidedRequest, ToolItem } from "./types.ts";

/** Where a server approval's decision stands. */
export type DecisionPhase =
  | { phase: "open" }
  | { phase: "sending"; decision: "approved" | "rejected" }
  | { phase: "failed"; decision: "approved" | "rejected"; error: string }
  /** No buttons any more; `decided` when this chat made the decision (the task's events tell it otherwise). */
  | { phase: "closed"; decided?: DecidedRequest };

export type LiveEntry =
  | { kind: "message"; anchor: number; message: ChatMessage }
  /** Text that streamed and became final; hidden once a report or summary event says the same. */
  | { kind: "streamed"; anchor: number; message: ChatMessage }
  | { kind: "approval"; anchor: number; id: string; message: ChatMessage; decision: DecisionPhase; reason: string };

/** The task a chat follows. */
export interface LiveTask {
  id: string;
  /** Events 1..cursor without a gap, oldest first. */
  events: readonly TaskEvent[];
  /** Events past a gap, kept until the missing ones arrive. */
  ahead: readonly TaskEvent[];
  /** Highest sequence number shown; the next poll asks for what comes after it. */
  cursor: number;
  /** Events up to this number are already part of the settled history (a chat kept before this kind of history). */
  hiddenThrough: number;
  /** False only for a chat restored without anchored messages: its first poll counts events without showing them. */
  primed: boolean;
  entries: readonly LiveEntry[];
  status: string | null;
  /** Epoch milliseconds the task started, once known. */
  startTime: number | null;
  statusLine: string;
  /** The request that started the task, for "run again"; "" when unknown. */
  prompt: string;
}

/** A task that ended or paused and can be taken up again. */
export interface EndedTask {
  id: string;
  status: string;
  prompt: string;
}

export interface ChatState {
  /** Messages of earlier tasks and of the time without a task. */
  settled: readonly ChatMessage[];
  live: LiveTask | null;
  /** The last followed task once it failed or was cancelled (offered to run again). */
  ended: EndedTask | null;
}

export type ChatAction =
  | { type: "reset"; state: ChatState }
  | { type: "append"; messages: readonly ChatMessage[] }
  | { type: "task-created"; task: Pick<Task, "id" | "title" | "status" | "created_at">; prompt: string; now: number }
  | { type: "follow"; taskId: string; primed: boolean; prompt?: string }
  | {
      type: "poll";
      taskId: string;
      /** The task as the service answered; null when that request failed. */
      task: (Pick<Task, "status" | "created_at" | "last_error" | "failure_reason"> & { prompt?: unknown }) | null;
      /** The service says the task does not exist (deleted, or another account's). */
      missing: boolean;
      /** Events after the cursor the poll asked with; null when that request failed. */
      events: readonly TaskEvent[] | null;
      /** The cursor the poll asked with (numbers events that come without one). */
      after: number;
      /** Pending approvals; null when that request failed. */
      approvals: readonly Approval[] | null;
      now: number;
    }
  | { type: "streamed"; taskId: string; text: string }
  | { type: "reasoning"; taskId: string; text: string; tokens: number }
  | { type: "decision"; approvalId: string; decision: DecisionPhase }
  /** A pending command line was decided: the message stays, its buttons give way to the outcome. */
  | { type: "command-decided"; message: ChatMessage; decided?: DecidedRequest }
  | { type: "stop-following" }
  | {
      type: "chat-opened";
      taskId: string;
      messages: readonly ServerChatMessage[];
      events: readonly TaskEvent[];
      prompt: string;
    };

export const EMPTY_CHAT: ChatState = { settled: [], live: null, ended: null };

export function newLiveTask(id: string, init: Partial<LiveTask> = {}): LiveTask {
  return {
    id, events: [], ahead: [], cursor: 0, hiddenThrough: 0, primed: true, entries: [], status: null, startTime: null, statusLine: "", prompt: "",
    ...init,
  };
}

const seqOf = (event: TaskEvent, fallback: number): number =>
  typeof event.seq === "number" && Number.isInteger(event.seq) && event.seq > 0 ? event.seq : fallback;

/**
 * Adds newly fetched events: repeats are dropped, order is restored, and whatever lies past a
 * gap waits in `ahead` until the gap is filled.
 */
export function mergeEvents(live: LiveTask, fetched: readonly TaskEvent[], after: number): LiveTask {
  if (fetched.length === 0) return live;
  const waiting = new Map<number, TaskEvent>();
  for (const event of live.ahead) waiting.set(event.seq, event);
  fetched.forEach((event, index) => {
    const seq = seqOf(event, after + index + 1);
    if (seq > live.cursor && !waiting.has(seq)) waiting.set(seq, seq === event.seq ? event : { ...event, seq });
  });
  let cursor = live.cursor;
  const events = [...live.events];
  while (waiting.has(cursor + 1)) {
    cursor++;
    events.push(waiting.get(cursor)!);
    waiting.delete(cursor);
  }
  if (cursor === live.cursor && waiting.size === live.ahead.length) return live;
  const ahead = [...waiting.values()].sort((a, b) => a.seq - b.seq);
  return { ...live, events, ahead, cursor };
}

const appendEntry = (live: LiveTask, entry: LiveEntry): LiveTask => ({ ...live, entries: [...live.entries, entry] });

function appendMessages(state: ChatState, messages: readonly ChatMessage[]): ChatState {
  if (messages.length === 0) return state;
  if (state.live === null) return { ...state, settled: [...state.settled, ...messages] };
  let live = state.live;
  for (const message of messages) live = appendEntry(live, { kind: "message", anchor: live.cursor, message });
  return { ...state, live };
}

/**
 * The followed task's messages become settled history; the chat follows nothing. Its approvals
 * lose their buttons: a decision on a task the chat no longer follows would go unseen.
 */
function settle(state: ChatState, closing: ChatMessage[] = [], ended: EndedTask | null = state.ended): ChatState {
  if (state.live === null) return { ...state, settled: [...state.settled, ...closing], ended };
  const entries = state.live.entries.map((e): LiveEntry => (e.kind === "approval" && e.decision.phase !== "closed" ? { ...e, decision: { phase: "closed" } } : e));
  return { settled: [...state.settled, ...liveMessages({ ...state.live, entries }), ...closing], live: null, ended };
}

const notice = noticeMessage;

function applyPoll(state: ChatState, action: Extract<ChatAction, { type: "poll" }>): ChatState {
  let live = state.live;
  if (live === null || live.id !== action.taskId) return state;
  if (action.missing) {
    return settle(state, [notice({ icon: "⚠", key: "chatTaskMissing" })], null);
  }
  if (action.task === null) return state;
  const task = action.task;
  if (action.events !== null) {
    live = mergeEvents(live, action.events, action.after);
    if (!live.primed) live = { ...live, hiddenThrough: live.cursor, primed: true };
  }
  if (live.startTime === null) {
    const created = Date.parse(task.created_at);
    live = { ...live, startTime: Number.isNaN(created) ? action.now : created };
  }
  if (live.prompt === "" && typeof task.prompt === "string") live = { ...live, prompt: task.prompt };
  const statusLine = statusLineOf(live.events);
  if (statusLine !== live.statusLine) live = { ...live, statusLine };

  if (action.approvals !== null) {
    const pending = new Set<string>();
    for (const approval of action.approvals) {
      if (!approval || typeof approval.id !== "string") continue;
      pending.add(approval.id);
      if (live.entries.some((e) => e.kind === "approval" && e.id === approval.id)) continue;
      live = appendEntry(live, {
        kind: "approval", anchor: live.cursor, id: approval.id, message: approvalMessage(approval), decision: { phase: "open" }, reason: approvalReason(approval),
      });
    }
    // An approval no longer pending was decided elsewhere or expired: its buttons would do nothing.
    if (live.entries.some((e) => e.kind === "approval" && e.decision.phase === "open" && !pending.has(e.id))) {
      live = {
        ...live,
        entries: live.entries.map((e) => (e.kind === "approval" && e.decision.phase === "open" && !pending.has(e.id) ? { ...e, decision: { phase: "closed" } } : e)),
      };
    }
  }

  if (task.status !== live.status) {
    const before = live.status;
    live = { ...live, status: task.status };
    if (task.status === "paused_limit" && before !== "paused_limit") {
      live = appendEntry(live, { kind: "message", anchor: live.cursor, message: notice({ icon: "⏸", key: "taskPausedLimitMsg" }) });
    }
  }
  const next = live === state.live ? state : { ...state, live };
  if (!isEndStatus(task.status)) return next;
  const status: EndStatus = task.status;
  const ended = status === "done" ? null : { id: live.id, status, prompt: live.prompt };
  return settle(next, [notice(endNoticeText(status, task))], ended);
}

/** Places the messages of a reopened chat among its events by their time stamps. */
function openedEntries(messages: readonly ServerChatMessage[], events: readonly TaskEvent[]): LiveEntry[] {
  const reports = new Set(events.map(reportTextOf).filter((text) => text !== ""));
  const entries: LiveEntry[] = [];
  for (const m of messages) {
    if ((m.role !== "user" && m.role !== "assistant" && m.role !== "system") || typeof m.content !== "string") continue;
    // The service keeps the report as a message too; the report event already shows it, with its footer.
    if (m.role === "assistant" && reports.has(m.content.trim())) continue;
    const at = typeof m.created_at === "string" ? m.created_at : "";
    const anchor = at === "" ? 0 : events.filter((e) => typeof e.ts === "string" && e.ts <= at).length;
    entries.push({ kind: "message", anchor, message: { role: m.role, content: m.content } });
  }
  // Stable: messages with the same anchor keep the service's order.
  return entries.map((entry, index) => ({ entry, index })).sort((a, b) => a.entry.anchor - b.entry.anchor || a.index - b.index).map((x) => x.entry);
}

export function chatReducer(state: ChatState, action: ChatAction): ChatState {
  switch (action.type) {
    case "reset":
      return action.state;
    case "append":
      return appendMessages(state, action.messages);
    case "task-created": {
      const created = Date.parse(action.task.created_at);
      const settledState = settle(state, [], null);
      const live = newLiveTask(action.task.id, {
        status: action.task.status,
        startTime: Number.isNaN(created) ? action.now : created,
        prompt: action.prompt,
      });
      return appendMessages({ ...settledState, live }, [notice({ icon: "🚀", key: "taskStarted", values: { title: action.task.title } })]);
    }
    case "follow":
      return { ...settle(state, [], null), live: newLiveTask(action.taskId, { primed: action.primed, prompt: action.prompt ?? "" }) };
    case "poll":
      return applyPoll(state, action);
    case "streamed":
    case "reasoning": {
      const live = state.live;
      if (live === null || live.id !== action.taskId) return state;
      if (action.type === "streamed") {
        const text = action.text.trim();
        if (text === "") return state;
        return { ...state, live: appendEntry(live, { kind: "streamed", anchor: live.cursor, message: { role: "assistant", content: text } }) };
      }
      const message: ChatMessage = { role: "assistant", content: "", reasoning: action.text, reasoning_tokens: action.tokens };
      return { ...state, live: appendEntry(live, { kind: "message", anchor: live.cursor, message }) };
    }
    case "decision": {
      const live = state.live;
      if (live === null) return state;
      let changed = false;
      const entries = live.entries.map((e) => {
        if (e.kind !== "approval" || e.id !== action.approvalId) return e;
        changed = true;
        return { ...e, decision: action.decision };
      });
      return changed ? { ...state, live: { ...live, entries } } : state;
    }
    case "command-decided": {
      const decided = (m: ChatMessage): ChatMessage => {
        const { confirmCmd: _decided, ...rest } = m;
        return action.decided ? { ...rest, decided: action.decided } : rest;
      };
      if (state.settled.includes(action.message)) {
        return { ...state, settled: state.settled.map((m) => (m === action.message ? decided(m) : m)) };
      }
      const live = state.live;
      if (live === null || !live.entries.some((e) => e.kind === "message" && e.message === action.message)) return state;
      return { ...state, live: { ...live, entries: live.entries.map((e) => (e.kind === "message" && e.message === action.message ? { ...e, message: decided(e.message) } : e)) } };
    }
    case "stop-following":
      return settle(state);
    case "chat-opened": {
      let live = newLiveTask(action.taskId, { prompt: action.prompt });
      live = mergeEvents(live, action.events, 0);
      live = { ...live, entries: openedEntries(action.messages, live.events), statusLine: statusLineOf(live.events) };
      return { settled: [], live, ended: null };
    }
  }
}

// ---- deriving the list ------------------------------------------------------------------

/** Identity memo, so that an unchanged message keeps its object and its drawing between derivations. */
export type DeriveMemo = Map<string, ChatMessage>;

function remember(memo: DeriveMemo | undefined, key: string, make: () => ChatMessage, same: (m: ChatMessage) => boolean): ChatMessage {
  const known = memo?.get(key);
  if (known && same(known)) return known;
  const made = make();
  memo?.set(key, made);
  return made;
}

function approvalView(entry: Extract<LiveEntry, { kind: "approval" }>, outcomes: ReadonlyMap<string, ApprovalOutcome>): ChatMessage {
  const { decision, message } = entry;
  // The service's record wins; this chat's own note covers the moment before its event arrives.
  const decided = outcomes.get(entry.id)?.decided ?? (decision.phase === "closed" ? decision.decided : undefined);
  if (decided) return decidedApprovalMessage(entry.reason, decided, message.patch);
  if (decision.phase === "closed") {
    const { confirmCmd: _gone, ...rest } = message;
    return rest;
  }
  if (decision.phase === "open") return message;
  return { ...message, decision: decision.phase === "sending" ? { sending: true } : { sending: false, error: decision.error } };
}

/**
 * The followed task's part of the list: its events from the one after `hiddenThrough`, with the
 * anchored entries placed among them, consecutive tool lines grouped, and streamed text left out
 * where a report or summary event already says it.
 */
export function liveMessages(live: LiveTask, memo?: DeriveMemo): ChatMessage[] {
  const finals = live.events.map((e) => (e.kind === "task_report" || e.kind === "step_summary" ? eventFinalText(e) : "")).filter((x) => x !== "");
  const covered = (text: string) => finals.some((f) => f.includes(text));
  const outcomes = approvalOutcomes(live.events);
  const shownApprovals = new Set(live.entries.flatMap((e) => (e.kind === "approval" ? [e.id] : [])));
  const out: ChatMessage[] = [];
  let group: ToolItem[] = [];
  let groupSeqs: number[] = [];
  const closeGroup = () => {
    if (group.length > 0) {
      const items = group;
      out.push(remember(memo, live.id + ":g:" + groupSeqs.join(","), () => ({ role: "assistant", content: "", toolItems: items }), () => true));
    }
    group = [];
    groupSeqs = [];
  };
  const pushEntry = (entry: LiveEntry) => {
    if (entry.kind === "streamed" && covered(entry.message.content)) return;
    closeGroup();
    out.push(entry.kind === "approval" ? approvalView(entry, outcomes) : entry.message);
  };
  let next = 0;
  const entries = live.entries;
  for (const event of live.events) {
    while (next < entries.length && entries[next]!.anchor < event.seq) pushEntry(entries[next++]!);
    if (event.seq <= live.hiddenThrough) continue;
    // A decision on an approval this chat did not show (it was made before a reload, or in
    // another window) stands where it was made; one it shows is drawn in its own place.
    const approvalId = decidedApprovalId(event);
    const outcome = approvalId !== "" && !shownApprovals.has(approvalId) ? outcomes.get(approvalId) : undefined;
    if (outcome) {
      closeGroup();
      out.push(remember(memo, live.id + ":e:" + event.seq, () => decidedApprovalMessage(outcome.reason, outcome.decided), (m) => m.content === outcome.reason));
      continue;
    }
    const output = outputOf(event);
    if (output === null) continue;
    if ("tool" in output) {
      group.push(output.tool);
      groupSeqs.push(event.seq);
      continue;
    }
    closeGroup();
    const content = output.message;
    out.push(remember(memo, live.id + ":e:" + event.seq, () => ({ role: "assistant", content }), (m) => m.content === content));
  }
  while (next < entries.length) pushEntry(entries[next++]!);
  closeGroup();
  return out;
}

// Events never change once received, so each is converted once however often the list is derived.
const converted = new WeakMap<TaskEvent, ReturnType<typeof eventOutput>>();
function outputOf(event: TaskEvent): ReturnType<typeof eventOutput> {
  if (!converted.has(event)) converted.set(event, eventOutput(event));
  return converted.get(event)!;
}

function eventFinalText(event: TaskEvent): string {
  if (event.kind === "task_report") return reportTextOf(event);
  const summary = (event.data as { summary?: unknown } | undefined)?.summary;
  return typeof summary === "string" ? summary.trim() : "";
}

/** The whole list the chat shows (without the transient streamed text). */
export function chatMessages(state: ChatState, memo?: DeriveMemo): ChatMessage[] {
  return state.live === null ? [...state.settled] : [...state.settled, ...liveMessages(state.live, memo)];
}

// ---- storage ----------------------------------------------------------------------------

/**
 * A stored message. Messages of the followed task carry its id: anchored ones keep their anchor,
 * and those derived from events are marked so that a reload derives them again from the events
 * (and so shows what happened while the page was closed, once).
 */
export type StoredMessage = ChatMessage & { task?: string; at?: number; derived?: true };

export function toStored(state: ChatState): StoredMessage[] {
  const out: StoredMessage[] = [...state.settled];
  const live = state.live;
  if (live === null) return out;
  const mine = new Set<ChatMessage>();
  for (const entry of live.entries) {
    // Approvals come back from the service while they are pending; they are not kept.
    if (entry.kind === "approval") continue;
    mine.add(entry.message);
    out.push({ ...entry.message, task: live.id, at: entry.anchor });
  }
  // Event messages are stored for readers of the list (and older versions) but rebuilt on load.
  const rebuilt = liveMessages(live).filter((m) => !mine.has(m) && m.confirmCmd === undefined && m.decision === undefined);
  return [...out, ...rebuilt.map((m) => ({ ...m, task: live.id, derived: true as const }))];
}

/** The chat as stored for a project with `taskId` followed (or none). */
export function fromStored(records: readonly StoredMessage[], taskId: string): ChatState {
  const settled: ChatMessage[] = [];
  const entries: LiveEntry[] = [];
  for (const record of records) {
    const { task, at, derived, ...message } = record;
    if (taskId !== "" && task === taskId) {
      if (derived) continue;
      entries.push({ kind: "message", anchor: typeof at === "number" && at >= 0 ? at : 0, message });
    } else {
      settled.push(message);
    }
  }
  if (taskId === "") return { settled, live: null, ended: null };
  // A chat kept without anchors already shows its task's old events: they are counted, not shown again.
  const primed = entries.length > 0;
  const prompt = entries.find((e) => e.message.role === "user")?.message.content ?? "";
  return { settled, live: newLiveTask(taskId, { primed, entries, prompt }), ended: null };
}
