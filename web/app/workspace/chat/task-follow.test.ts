import type { Approval, Task, TaskEvent } from "@quorix/protocol";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// The follower's only ways out are the service client and WebSocket; fakes answer from these tables.
const served: { task: Partial<Task> | null; status: number; events: TaskEvent[]; approvals: Partial<Approval>[]; asked: string[]; tickets: number } = {
  task: null, status: 200, events: [], approvals: [], asked: [], tickets: 0,
};
vi.mock("../../../lib/api.ts", async (original) => {
  const real = await original<typeof import("../../../lib/api.ts")>();
  return {
    ...real,
    api: {
      get: async (path: string) => {
        served.asked.push(path);
        if (path.includes("/events")) {
          const after = Number(new URL(path, "http://x").searchParams.get("after") ?? "0");
          return served.events.filter((e) => e.seq > after);
        }
        if (path.startsWith("/approvals")) return served.approvals;
        if (served.task === null) throw new real.ApiError(served.status === 404 ? "not_found" : "HTTP 500", { status: served.status });
        return served.task;
      },
    },
    wsUrl: async (path: string) => "ws://stream" + path + "?ticket=" + ++served.tickets,
  };
});

/** Sockets the follower opened, driven by the test. */
class FakeSocket {
  static all: FakeSocket[] = [];
  onopen: (() => void) | null = null;
  onmessage: ((frame: { data: string }) => void) | null = null;
  onclose: (() => void) | null = null;
  constructor(readonly url: string) {
    FakeSocket.all.push(this);
  }
  close() {}
  frame(kind: string, data: Record<string, unknown> = {}) {
    this.onmessage?.({ data: JSON.stringify({ kind, data }) });
  }
}

const { TaskFollower } = await import("./task-follow.ts");
const { chatMessages, chatReducer, newLiveTask } = await import("./chat-reducer.ts");
type ChatState = import("./chat-reducer.ts").ChatState;

const summary = (seq: number): TaskEvent => ({ seq, kind: "step_summary", data: { summary: "step " + seq }, ts: "" });

/** A follower of t1 over a chat held here, changed only by the reducer as in the store. */
function follow() {
  const chat: { state: ChatState } = { state: { settled: [], live: newLiveTask("t1"), ended: null } };
  const follower = new TaskFollower("t1", {
    live: () => chat.state.live,
    dispatch: (action) => (chat.state = chatReducer(chat.state, action)),
    setElapsed: () => {},
    setStreamText: () => {},
    setStreamLost: () => {},
  });
  return { chat, follower, shown: () => chatMessages(chat.state).map((m) => m.content) };
}

beforeEach(() => {
  Object.assign(served, { task: { id: "t1", status: "running", created_at: "2026-01-01T00:00:00Z" }, status: 200, events: [], approvals: [], asked: [], tickets: 0 });
  FakeSocket.all = [];
  vi.stubGlobal("WebSocket", FakeSocket);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("task follower: poll", () => {
  it("asks only for the events after those it has", async () => {
    const { follower, shown } = follow();
    served.events = [summary(1), summary(2)];
    await follower.poll();
    served.events.push(summary(3));
    await follower.poll();
    expect(served.asked.filter((p) => p.includes("/events"))).toEqual(["/tasks/t1/events", "/tasks/t1/events?after=2"]);
    expect(shown()).toEqual(["step 1", "step 2", "step 3"]);
    follower.stop();
  });

  it("ends following with a notice when the task is gone, and says nothing when the service fails", async () => {
    const { chat, follower, shown } = follow();
    served.task = null;
    served.status = 500;
    await follower.poll();
    expect(chat.state.live?.id).toBe("t1");
    served.status = 404;
    await follower.poll();
    expect(chat.state.live).toBeNull();
    expect(shown()).toEqual(["⚠ Этой задачи больше нет на сервере — чат перестал за ней следить"]);
    follower.stop();
  });

  it("drops an answer that arrives after the chat followed another task", async () => {
    const { chat, follower, shown } = follow();
    served.events = [summary(1)];
    const polling = follower.poll();
    chat.state = { settled: [], live: newLiveTask("t2"), ended: null };
    await polling;
    expect(shown()).toEqual([]);
    follower.stop();
  });
});

describe("task follower: stream", () => {
  it("reconnects after a drop with a fresh ticket, keeps no cut text, and fetches the gap", async () => {
    vi.useFakeTimers();
    const { follower, shown } = follow();
    follower.start();
    await vi.waitFor(() => expect(FakeSocket.all).toHaveLength(1));
    const first = FakeSocket.all[0]!;
    first.onopen?.();
    first.frame("agent.token", { text: "The report beg" });
    first.onclose?.();
    served.asked = [];
    await vi.advanceTimersByTimeAsync(1000);
    expect(FakeSocket.all).toHaveLength(2);
    const second = FakeSocket.all[1]!;
    expect(second.url).toContain("ticket=2");
    second.onopen?.();
    // A whole text after the reconnect is kept; the cut one before it is not.
    second.frame("agent.token", { text: "ins and ends." });
    second.frame("step_done");
    second.frame("agent.token", { text: "Whole words." });
    second.frame("step_done");
    await vi.advanceTimersByTimeAsync(0);
    expect(served.asked.some((p) => p.includes("/events"))).toBe(true);
    expect(shown()).toEqual(["Whole words."]);
    follower.stop();
  });
});
