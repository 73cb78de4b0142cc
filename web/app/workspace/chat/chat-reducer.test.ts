import type { Approval, TaskEvent } from "@quorix/protocol";
import { describe, expect, it } from "vitest";
import { chatMessages, chatReducer, EMPTY_CHAT, fromStored, newLiveTask, toStored, type ChatAction, type ChatState } from "./chat-reducer.ts";

const TS = (n: number) => "2026-01-01T00:00:" + String(n).padStart(2, "0") + "Z";
const summary = (seq: number, text = "step " + seq): TaskEvent => ({ seq, kind: "step_summary", data: { summary: text }, ts: TS(seq) });
const command = (seq: number, cmd = "ls"): TaskEvent => ({ seq, kind: "command_result", data: { cmd, exit_code: 0, stdout: "", stderr: "" }, ts: TS(seq) });
const report = (seq: number, text: string): TaskEvent => ({ seq, kind: "task_report", data: { text, model: "m1" }, ts: TS(seq) });
const approval = (id: string): Approval => ({ id, reason: "write a.py", agent: "coder", task_id: "t1", status: "pending", payload: { files: [] }, created_at: "" }) as unknown as Approval;

type PollTask = Extract<ChatAction, { type: "poll" }>["task"];
const running = { status: "running", created_at: TS(0), last_error: null, failure_reason: null } as PollTask;
function poll(events: TaskEvent[] | null, extra: Partial<Extract<ChatAction, { type: "poll" }>> = {}): ChatAction {
  return { type: "poll", taskId: "t1", task: running, missing: false, events, after: 0, approvals: [], now: 0, ...extra };
}
const following = (primed = true): ChatState => ({ settled: [], live: newLiveTask("t1", { primed }), ended: null });
const run = (state: ChatState, actions: ChatAction[]) => actions.reduce(chatReducer, state);
/** The list in short: content, or the tool labels of a grouped message. */
const shown = (state: ChatState) => chatMessages(state).map((m) => (m.toolItems ? "[" + m.toolItems.map((i) => i.label).join(" ") + "]" : m.content));

describe("chat reducer: event sequences become one list", () => {
  it.each([
    { name: "in order", polls: [[summary(1), summary(2)]], list: ["step 1", "step 2"] },
    { name: "a poll that repeats what an earlier one showed", polls: [[summary(1)], [summary(1), summary(2)], [summary(2)]], list: ["step 1", "step 2"] },
    { name: "an answer out of order", polls: [[summary(2), summary(1)]], list: ["step 1", "step 2"] },
    { name: "a gap waits for the missing event", polls: [[summary(1), summary(3)]], list: ["step 1"] },
    { name: "a gap filled later shows everything in order", polls: [[summary(1), summary(3)], [summary(2)]], list: ["step 1", "step 2", "step 3"] },
    { name: "an overlapping slow poll answering last", polls: [[summary(1), summary(2), summary(3)], [summary(1)]], list: ["step 1", "step 2", "step 3"] },
    { name: "tool lines group until a message", polls: [[command(1, "ls"), command(2, "pwd")], [summary(3), command(4, "cat x")]], list: ["[ls pwd]", "step 3", "[cat]"] },
  ])("$name", ({ polls, list }) => {
    expect(shown(run(following(), polls.map((events) => poll(events))))).toEqual(list);
  });

  it("numbers events that come without a sequence number from the cursor they were asked after", () => {
    const bare = (text: string) => ({ kind: "step_summary", data: { summary: text }, ts: "" }) as unknown as TaskEvent;
    const state = run(following(), [poll([bare("a"), bare("b")], { after: 0 }), poll([bare("c")], { after: 2 }), poll([bare("c")], { after: 2 })]);
    expect(shown(state)).toEqual(["a", "b", "c"]);
    expect(state.live!.cursor).toBe(3);
  });

  it("places what the chat adds between the events it followed, and keeps it there", () => {
    const state = run(following(), [
      poll([command(1, "ls")]),
      { type: "append", messages: [{ role: "user", content: "and tests too" }] },
      poll([command(2, "pytest")]),
      { type: "reasoning", taskId: "t1", text: "thinking", tokens: 3 },
      poll([summary(3)]),
    ]);
    expect(shown(state)).toEqual(["[ls]", "and tests too", "[pytest]", "", "step 3"]);
  });

  it("a restored chat without anchors counts its old events and shows only new ones", () => {
    const old = Array.from({ length: 40 }, (_, i) => summary(i + 1));
    const state = run(following(false), [poll(old), poll([summary(41, "new one")], { after: 40 })]);
    expect(shown(state)).toEqual(["new one"]);
  });

  it("streamed text a report repeats is shown once, cut copies included", () => {
    const state = run(following(), [
      { type: "streamed", taskId: "t1", text: "The whole rep" },
      { type: "streamed", taskId: "t1", text: "The whole report." },
      { type: "streamed", taskId: "t1", text: "Other words" },
      poll([report(1, "The whole report.")]),
    ]);
    expect(shown(state)).toEqual(["Other words", "The whole report.\n\n---\n🤖 m1"]);
  });

  it("ignores what belongs to another task", () => {
    const state = run(following(), [
      { ...poll([summary(1)]), taskId: "t2" } as ChatAction,
      { type: "streamed", taskId: "t2", text: "late" },
    ]);
    expect(shown(state)).toEqual([]);
  });
});

describe("chat reducer: approvals and decisions", () => {
  const pending = (state: ChatState) => chatMessages(state).filter((m) => m.confirmCmd);

  it("shows each approval once and keeps its buttons, with the error, when the decision fails", () => {
    let state = run(following(), [poll([], { approvals: [approval("a1")] }), poll([], { approvals: [approval("a1")] })]);
    expect(pending(state)).toHaveLength(1);
    state = chatReducer(state, { type: "decision", approvalId: "a1", decision: { phase: "sending", decision: "approved" } });
    expect(pending(state)[0]!.decision).toEqual({ sending: true });
    state = chatReducer(state, { type: "decision", approvalId: "a1", decision: { phase: "failed", decision: "approved", error: "HTTP 502" } });
    expect(pending(state)[0]).toMatchObject({ confirmCmd: "approval:a1", decision: { sending: false, error: "HTTP 502" } });
    state = chatReducer(state, { type: "decision", approvalId: "a1", decision: { phase: "closed" } });
    expect(pending(state)).toEqual([]);
    expect(chatMessages(state)).toHaveLength(1);
  });

  it("closes an approval the service no longer lists, but not when the list failed to load", () => {
    const base = run(following(), [poll([], { approvals: [approval("a1")] })]);
    expect(pending(chatReducer(base, poll([], { approvals: null })))).toHaveLength(1);
    expect(pending(chatReducer(base, poll([], { approvals: [] })))).toEqual([]);
  });

  it("a decided command line keeps its message and loses its buttons", () => {
    const ask = { role: "assistant" as const, content: "$ rm -r build", confirmCmd: "rm -r build" };
    const state = run(EMPTY_CHAT, [{ type: "append", messages: [ask] }, { type: "command-decided", message: ask }]);
    expect(chatMessages(state)).toEqual([{ role: "assistant", content: "$ rm -r build" }]);
  });
});

describe("chat reducer: how following ends", () => {
  it.each([
    { name: "done", task: { ...running, status: "done" } as PollTask, missing: false, last: "✅ Задача выполнена", ended: null },
    { name: "failed without a reason", task: { ...running, status: "failed" } as PollTask, missing: false, last: "❌ Задача завершилась с ошибкой: —", ended: "failed" },
    { name: "cancelled", task: { ...running, status: "cancelled" } as PollTask, missing: false, last: "⏹", ended: "cancelled" },
    { name: "deleted on the service", task: null, missing: true, last: "⚠", ended: null },
  ])("$name", ({ task, missing, last, ended }) => {
    const state = run(following(), [poll([summary(1)], { approvals: [approval("a1")] }), poll([], { task: task as never, missing, approvals: [approval("a1")] })]);
    expect(state.live).toBeNull();
    // The approval stays as a message, without buttons nobody would see the result of.
    expect(chatMessages(state).filter((m) => m.confirmCmd)).toEqual([]);
    const list = shown(state);
    expect(list.slice(0, 2)).toEqual(["step 1", "⚠️ Нужно ваше подтверждение: write a.py"]);
    expect(list.at(-1)!.startsWith(last)).toBe(true);
    expect(state.ended?.status ?? null).toBe(ended);
  });

  it("gives the pause notice once per pause", () => {
    const paused = { ...running, status: "paused_limit" } as PollTask;
    const state = run(following(), [poll([], { task: paused }), poll([], { task: paused }), poll([]), poll([], { task: paused })]);
    expect(shown(state).filter((m) => m.startsWith("⏸"))).toHaveLength(2);
  });

  it("a failed task request changes nothing", () => {
    const before = run(following(), [poll([summary(1)])]);
    expect(chatReducer(before, poll([summary(2)], { task: null }))).toBe(before);
  });
});

describe("chat reducer: whole history", () => {
  it("a reloaded chat derives its task's events again: the gap shows, nothing twice", () => {
    const before = run(EMPTY_CHAT, [
      { type: "append", messages: [{ role: "user", content: "build it" }] },
      { type: "task-created", task: { id: "t1", title: "build it", status: "queued", created_at: TS(0) }, prompt: "build it", now: 0 },
      poll([command(1), summary(2)]),
    ]);
    const stored = JSON.parse(JSON.stringify(toStored(before)));
    const after = run(fromStored(stored, "t1"), [poll([command(1), summary(2), summary(3, "while closed")], { after: 0 })]);
    expect(shown(after)).toEqual(["build it", "🚀 Задача запущена: build it", "[ls]", "step 2", "while closed"]);
  });

  it("a reopened chat rebuilds tool lines and the report among its messages, without the report's copy", () => {
    const state = chatReducer(EMPTY_CHAT, {
      type: "chat-opened",
      taskId: "t1",
      prompt: "build it",
      messages: [
        { role: "user", content: "build it", created_at: TS(0) },
        { role: "user", content: "more tests", created_at: TS(2) },
        { role: "assistant", content: "The report.", created_at: TS(3) },
      ],
      events: [command(1, "ls"), command(2, "pytest"), report(3, "The report.")],
    });
    expect(shown(state)).toEqual(["build it", "[ls pytest]", "more tests", "The report.\n\n---\n🤖 m1"]);
    expect(state.live!.cursor).toBe(3);
  });
});
