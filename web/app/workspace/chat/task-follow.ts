/**
 * Following the current task: the poll of the task, its new events (`?after=` the cursor) and its
 * approvals, the task stream (the model's text while it is written), and the elapsed-time clock.
 * The follower only fetches and dispatches; the chat's reducer decides what the answers mean.
 * One follower lives exactly as long as one task is followed.
 *
 * The stream reconnects with a growing back-off after a drop and a fresh ticket each time; text
 * cut by a drop is never kept as a message (the report and summary events bring the whole text),
 * and the poll runs at once after a reconnect so that the events of the gap are fetched.
 */
import type { Approval, Task, TaskEvent } from "@quorix/protocol";
import { ApiError, api, wsUrl } from "../../../lib/api.ts";
import { backoffDelay, connection } from "../../../lib/connection.ts";
import type { ChatAction, LiveTask } from "./chat-reducer.ts";
import { readStreamFrame, StreamBuffer } from "./stream-buffer.ts";

export const POLL_INTERVAL_MS = 3000;
export const ELAPSED_TICK_MS = 1000;

export interface FollowHooks {
  /** The followed task as the chat holds it now, or null once it follows another or none. */
  live(): LiveTask | null;
  dispatch(action: ChatAction): void;
  setElapsed(ms: number | null): void;
  setStreamText(text: string): void;
  /** Whether the stream is down and being reconnected. */
  setStreamLost(lost: boolean): void;
}

const listOrNull = <T>(promise: Promise<T[]>): Promise<T[] | null> =>
  promise.then((value) => (Array.isArray(value) ? value : null), () => null);

export class TaskFollower {
  private pollTimer: ReturnType<typeof setTimeout> | null = null;
  private clockTimer: ReturnType<typeof setInterval> | null = null;
  private streamTimer: ReturnType<typeof setTimeout> | null = null;
  private socket: WebSocket | null = null;
  private stopped = false;
  private polling = false;
  private pollAgain = false;
  private streamDrops = 0;
  /** Set when the stream dropped: what it had buffered is missing a piece and is not kept. */
  private streamCut = false;
  private readonly stream: StreamBuffer;

  constructor(
    private readonly taskId: string,
    private readonly hooks: FollowHooks,
  ) {
    this.stream = new StreamBuffer({
      display: (text) => hooks.setStreamText(text),
      final: (text) => {
        if (!this.streamCut) hooks.dispatch({ type: "streamed", taskId, text });
        this.streamCut = false;
      },
    });
  }

  start(): void {
    void this.poll();
    this.tick();
    this.clockTimer = setInterval(() => this.tick(), ELAPSED_TICK_MS);
    void this.openStream();
  }

  /** Ends following: timers stop, the stream closes, and its text so far is kept when whole. */
  stop(): void {
    if (this.stopped) return;
    this.stopped = true;
    if (this.pollTimer !== null) clearTimeout(this.pollTimer);
    if (this.clockTimer !== null) clearInterval(this.clockTimer);
    if (this.streamTimer !== null) clearTimeout(this.streamTimer);
    const socket = this.socket;
    this.socket = null;
    try {
      socket?.close();
    } catch {
      // A socket that cannot close is gone anyway.
    }
    this.stream.flush();
    this.hooks.setStreamLost(false);
  }

  private mine(): LiveTask | null {
    const live = this.hooks.live();
    return !this.stopped && live !== null && live.id === this.taskId ? live : null;
  }

  private tick(): void {
    const live = this.mine();
    if (live === null) return;
    if (live.startTime !== null) this.hooks.setElapsed(Math.max(0, Date.now() - live.startTime));
  }

  private schedulePoll(): void {
    if (this.stopped) return;
    if (this.pollTimer !== null) clearTimeout(this.pollTimer);
    // While the service does not answer the poll backs off, and takes its pace again once it does.
    this.pollTimer = setTimeout(() => void this.poll(), connection.pollDelay(POLL_INTERVAL_MS));
  }

  /** One poll; a poll asked for while one runs follows it at once instead of overlapping it. */
  async poll(): Promise<void> {
    if (this.polling) {
      this.pollAgain = true;
      return;
    }
    const live = this.mine();
    if (live === null) return;
    this.polling = true;
    try {
      const path = encodeURIComponent(this.taskId);
      const after = live.cursor;
      let missing = false;
      const [task, events, approvals] = await Promise.all([
        api.get<Task>("/tasks/" + path).catch((error: unknown) => {
          missing = error instanceof ApiError && error.status === 404;
          return null;
        }),
        listOrNull(api.get<TaskEvent[]>("/tasks/" + path + "/events" + (after > 0 ? "?after=" + after : ""))),
        listOrNull(api.get<Approval[]>("/approvals?task_id=" + path)),
      ]);
      if (this.mine() === null) return;
      const answer = task !== null && typeof task === "object" ? task : null;
      this.hooks.dispatch({ type: "poll", taskId: this.taskId, task: answer, missing, events, after, approvals, now: Date.now() });
      this.tick();
    } finally {
      this.polling = false;
    }
    if (this.pollAgain) {
      this.pollAgain = false;
      return this.poll();
    }
    this.schedulePoll();
  }

  private async openStream(): Promise<void> {
    if (this.mine() === null) return;
    let url: string;
    try {
      url = await wsUrl("/ws/tasks/" + encodeURIComponent(this.taskId));
    } catch {
      return this.streamDropped();
    }
    if (this.mine() === null) return;
    let socket: WebSocket;
    try {
      socket = new WebSocket(url);
    } catch {
      return this.streamDropped();
    }
    this.socket = socket;
    socket.onopen = () => {
      if (this.socket !== socket) return;
      if (this.streamDrops > 0) {
        this.streamDrops = 0;
        this.hooks.setStreamLost(false);
        // What happened while the stream was down arrives by the poll: ask for it now.
        void this.poll();
      }
    };
    socket.onmessage = (frame) => {
      if (this.socket !== socket) return;
      const action = readStreamFrame(frame.data);
      switch (action.kind) {
        case "token":
          this.stream.add(action.text);
          break;
        case "reasoning":
          this.hooks.dispatch({ type: "reasoning", taskId: this.taskId, text: action.text, tokens: action.tokens });
          break;
        case "discard":
          this.streamCut = false;
          this.stream.discard();
          break;
        case "flush":
          this.stream.flush();
          break;
      }
    };
    socket.onclose = () => {
      if (this.socket !== socket) return;
      this.socket = null;
      this.streamDropped();
    };
  }

  /** The stream closed or could not open while the task is followed: try again after a back-off. */
  private streamDropped(): void {
    if (this.mine() === null) return;
    // Whatever streamed so far lacks what the drop lost; the events will carry the whole text.
    this.streamCut = true;
    // A single close is often the service ending the stream with the task; a failed reconnect is a loss.
    if (this.streamDrops > 0) this.hooks.setStreamLost(true);
    const delay = backoffDelay(this.streamDrops++);
    this.streamTimer = setTimeout(() => {
      this.streamTimer = null;
      void this.openStream();
    }, delay);
  }
}
