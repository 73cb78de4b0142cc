/**
 * Following the current task: the 3-second poll of the task, its events and its approvals (the
 * facts), the task stream (the model's text while it is written), and the elapsed-time clock.
 * One follower lives exactly as long as one task is current; stopping it closes the stream and
 * keeps whatever text had already streamed.
 */
import type { Approval, Task, TaskEvent } from "@quorix/protocol";
import { api, wsUrl } from "../../../lib/api.ts";
import { t } from "../../../lib/i18n/index.ts";
import { approvalMessage, convertEvents, endNotice, isEndStatus, reportTextOf, statusLineOf } from "./events.ts";
import { readStreamFrame, StreamBuffer } from "./stream-buffer.ts";
import type { ChatMessage } from "./types.ts";

export const POLL_INTERVAL_MS = 3000;
export const ELAPSED_TICK_MS = 1000;

/**
 * What the chat remembers about its current task's events. It belongs to the chat, not to a
 * follower, because opening, restoring and creating a task each set it differently before the
 * follower starts.
 */
export interface FollowState {
  /** Events of the current task already handled. */
  cursor: number;
  /** Whether the cursor has been set for this task; an unprimed first poll only counts. */
  primed: boolean;
  seenApprovals: Set<string>;
  lastStatus: string | null;
  /** Epoch milliseconds the task started, once known. */
  startTime: number | null;
}

export function freshFollowState(primed: boolean, lastStatus: string | null = null, startTime: number | null = null): FollowState {
  return { cursor: 0, primed, seenApprovals: new Set(), lastStatus, startTime };
}

export interface FollowHooks {
  /** The chat's current task id at this moment. */
  currentTaskId(): string;
  state(): FollowState;
  append(messages: ChatMessage[], reportTexts: string[]): void;
  /** A flushed piece of streamed text, kept as a message of its own. */
  appendStreamed(text: string): void;
  setStatusLine(text: string): void;
  setElapsed(ms: number | null): void;
  setStreamText(text: string): void;
  /** The task ended: the notice to post; the chat then has no current task. */
  ended(notice: string): void;
}

const emptyOnFailure = <T>(promise: Promise<T[]>): Promise<T[]> =>
  promise.then((value) => (Array.isArray(value) ? value : []), () => []);

export class TaskFollower {
  private pollTimer: ReturnType<typeof setInterval> | null = null;
  private clockTimer: ReturnType<typeof setInterval> | null = null;
  private socket: WebSocket | null = null;
  private stopped = false;
  private readonly stream: StreamBuffer;

  constructor(
    private readonly taskId: string,
    private readonly hooks: FollowHooks,
  ) {
    this.stream = new StreamBuffer({ display: (text) => hooks.setStreamText(text), final: (text) => hooks.appendStreamed(text) });
  }

  start(): void {
    void this.poll();
    this.pollTimer = setInterval(() => void this.poll(), POLL_INTERVAL_MS);
    this.tick();
    this.clockTimer = setInterval(() => this.tick(), ELAPSED_TICK_MS);
    void this.openStream();
  }

  /** Ends following: timers stop, the stream closes and its text so far is kept. */
  stop(): void {
    if (this.stopped) return;
    this.stopped = true;
    if (this.pollTimer !== null) clearInterval(this.pollTimer);
    if (this.clockTimer !== null) clearInterval(this.clockTimer);
    try {
      this.socket?.close();
    } catch {
      // A socket that cannot close is gone anyway.
    }
    this.socket = null;
    this.stream.flush();
  }

  private live(): boolean {
    return !this.stopped && this.hooks.currentTaskId() === this.taskId;
  }

  private tick(): void {
    if (!this.live()) return;
    const start = this.hooks.state().startTime;
    if (start !== null) this.hooks.setElapsed(Math.max(0, Date.now() - start));
  }

  /** One poll. Polls may overlap; each drops its answer when the task changed meanwhile. */
  async poll(): Promise<void> {
    const id = this.taskId;
    if (!this.live()) return;
    const path = encodeURIComponent(id);
    const [task, events, approvals] = await Promise.all([
      api.get<Task>("/tasks/" + path).catch(() => null),
      emptyOnFailure(api.get<TaskEvent[]>("/tasks/" + path + "/events")),
      emptyOnFailure(api.get<Approval[]>("/approvals?task_id=" + path)),
    ]);
    if (task === null || typeof task !== "object" || !this.live()) return;
    const state = this.hooks.state();

    if (state.startTime === null) {
      const created = Date.parse(task.created_at);
      state.startTime = Number.isNaN(created) ? Date.now() : created;
      this.tick();
    }
    this.hooks.setStatusLine(statusLineOf(events));

    const fresh: ChatMessage[] = [];
    const reportTexts: string[] = [];
    if (!state.primed) {
      // A restored or reopened chat already shows its history: old events are only counted.
      state.cursor = events.length;
      state.primed = true;
    } else if (events.length > state.cursor) {
      const newEvents = events.slice(state.cursor);
      state.cursor = events.length;
      fresh.push(...convertEvents(newEvents));
      for (const event of newEvents) {
        const report = reportTextOf(event);
        if (report !== "") reportTexts.push(report);
      }
    }
    for (const approval of approvals) {
      if (!approval || typeof approval.id !== "string" || state.seenApprovals.has(approval.id)) continue;
      state.seenApprovals.add(approval.id);
      fresh.push(approvalMessage(approval));
    }
    if (task.status !== state.lastStatus) {
      const before = state.lastStatus;
      state.lastStatus = task.status;
      if (task.status === "paused_limit" && before !== "paused_limit") {
        fresh.push({ role: "system", content: "⏸ " + t("taskPausedLimitMsg") });
      }
    }
    if (fresh.length > 0) this.hooks.append(fresh, reportTexts);
    if (isEndStatus(task.status)) this.hooks.ended(endNotice(task.status, task));
  }

  private async openStream(): Promise<void> {
    let url: string;
    try {
      url = await wsUrl("/ws/tasks/" + encodeURIComponent(this.taskId));
    } catch {
      return; // No ticket, no stream: the poll still brings every fact.
    }
    if (!this.live()) return;
    let socket: WebSocket;
    try {
      socket = new WebSocket(url);
    } catch {
      return;
    }
    this.socket = socket;
    socket.onmessage = (frame) => {
      if (this.stopped) return;
      const action = readStreamFrame(frame.data);
      switch (action.kind) {
        case "token":
          this.stream.add(action.text);
          break;
        case "reasoning":
          this.hooks.append([{ role: "assistant", content: "", reasoning: action.text, reasoning_tokens: action.tokens }], []);
          break;
        case "discard":
          this.stream.discard();
          break;
        case "flush":
          this.stream.flush();
          break;
      }
    };
    // Errors and closes are left alone: there is no reconnection, the poll carries on.
    socket.onerror = () => {};
  }
}
