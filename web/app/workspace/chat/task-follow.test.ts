import type { Approval, Task, TaskEvent } from "@quorix/protocol";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// The follower's only way out is the service client; a fake one answers from these tables.
const served: { task: Partial<Task> | null; events: TaskEvent[]; approvals: Partial<Approval>[] } = { task: null, events: [], approvals: [] };
vi.mock("../../../lib/api.ts", () => ({
  api: {
    get: async (path: string) => {
      if (path.endsWith("/events")) return served.events;
      if (path.startsWith("/approvals")) return served.approvals;
      if (served.task === null) throw new Error("HTTP 500");
      return served.task;
    },
  },
  wsUrl: async () => {
    throw new Error("no stream in this test");
  },
}));

const { freshFollowState, TaskFollower } = await import("./task-follow.ts");
type FollowState = ReturnType<typeof freshFollowState>;

let seq = 0;
const summary = (text: string): TaskEvent => ({ seq: ++seq, kind: "step_summary", data: { summary: text }, ts: "" });

function follow(state: FollowState, current = "t1") {
  const shown: string[] = [];
  const ended: string[] = [];
  let currentId = current;
  const follower = new TaskFollower("t1", {
    currentTaskId: () => currentId,
    state: () => state,
    append: (messages) => shown.push(...messages.map((m) => m.content)),
    appendStreamed: () => {},
    setStatusLine: () => {},
    setElapsed: () => {},
    setStreamText: () => {},
    ended: (notice) => ended.push(notice),
  });
  return { follower, shown, ended, switchTo: (id: string) => (currentId = id) };
}

beforeEach(() => {
  served.task = { id: "t1", status: "running", created_at: "2026-01-01T00:00:00Z" };
  served.events = [];
  served.approvals = [];
});
afterEach(() => vi.useRealTimers());

describe("task poll", () => {
  it("shows none of a restored task's 40 old events, then the 41st", async () => {
    served.events = Array.from({ length: 40 }, (_, i) => summary("old " + i));
    const state = freshFollowState(false);
    const { follower, shown } = follow(state);
    await follower.poll();
    expect(shown).toEqual([]);
    served.events = [...served.events, summary("new one")];
    await follower.poll();
    expect(shown).toEqual(["new one"]);
  });

  it("shows every event of a new task from the first", async () => {
    served.events = [summary("a"), summary("b")];
    const { follower, shown } = follow(freshFollowState(true, "queued"));
    await follower.poll();
    await follower.poll();
    expect(shown).toEqual(["a", "b"]);
  });

  it("gives the pause notice once per pause, and again for a restored paused chat", async () => {
    served.task = { ...served.task, status: "paused_limit" };
    const state = freshFollowState(true, "running");
    const { follower, shown } = follow(state);
    await follower.poll();
    await follower.poll();
    expect(shown).toEqual(["⏸ Задача на паузе: лимит исчерпан, продолжим после сброса"]);
    const reopened = follow(freshFollowState(false));
    await reopened.follower.poll();
    expect(reopened.shown).toEqual(["⏸ Задача на паузе: лимит исчерпан, продолжим после сброса"]);
  });

  it("turns each approval into one pending message", async () => {
    served.approvals = [{ id: "a1", reason: "write x", agent: "coder", payload: { files: [] } }];
    const { follower, shown } = follow(freshFollowState(true, "running"));
    await follower.poll();
    await follower.poll();
    expect(shown).toEqual(["⚠️ Нужно ваше подтверждение: write x"]);
  });

  it("ends the task with its notice", async () => {
    served.task = { ...served.task, status: "failed", last_error: null, failure_reason: null };
    const { follower, ended } = follow(freshFollowState(true, "running"));
    await follower.poll();
    expect(ended).toEqual(["❌ Задача завершилась с ошибкой: —"]);
  });

  it("drops an answer that arrives after the task changed, and says nothing when the task request fails", async () => {
    served.events = [summary("late")];
    const state = freshFollowState(true, "running");
    const { follower, shown, switchTo } = follow(state);
    const polling = follower.poll();
    switchTo("t2");
    await polling;
    expect(shown).toEqual([]);
    expect(state.cursor).toBe(0);
    switchTo("t1");
    served.task = null;
    await follower.poll();
    expect(shown).toEqual([]);
    expect(state.cursor).toBe(0);
  });

  it("takes the start time from the task once", async () => {
    const state = freshFollowState(false);
    const { follower } = follow(state);
    await follower.poll();
    expect(state.startTime).toBe(Date.parse("2026-01-01T00:00:00Z"));
    served.task = { ...served.task, created_at: "not a date" };
    await follower.poll();
    expect(state.startTime).toBe(Date.parse("2026-01-01T00:00:00Z"));
  });
});
