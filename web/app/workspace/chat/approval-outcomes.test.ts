import type { Approval, TaskEvent } from "@quorix/protocol";
import { describe, expect, it } from "vitest";
import { approvalOutcomes } from "./approval-outcomes.ts";
import { chatMessages, chatReducer, fromStored, newLiveTask, toStored, type ChatAction, type ChatState } from "./chat-reducer.ts";

const TS = (n: number) => "2026-01-01T14:02:" + String(n).padStart(2, "0") + "Z";
const requested = (seq: number, id: string, reason = "write a.py"): TaskEvent => ({ seq, kind: "approval_requested", data: { approval_id: id, reason, agent: "coder" }, ts: TS(seq) });
const decidedEvent = (seq: number, id: string, decision: string): TaskEvent => ({ seq, kind: "approval_decided", data: { approval_id: id, decision }, ts: TS(seq) });
const summary = (seq: number, text: string): TaskEvent => ({ seq, kind: "step_summary", data: { summary: text }, ts: TS(seq) });
const approval = (id: string, files: { path: string; content: string }[] = []): Approval =>
  ({ id, reason: "write a.py", agent: "coder", task_id: "t1", status: "pending", payload: { files }, created_at: "" }) as unknown as Approval;

type PollTask = Extract<ChatAction, { type: "poll" }>["task"];
const running = { status: "running", created_at: TS(0), last_error: null, failure_reason: null } as PollTask;
const poll = (events: TaskEvent[], approvals: Approval[] = [], after = 0): ChatAction => ({
  type: "poll", taskId: "t1", task: running, missing: false, events, after, approvals, now: 0,
});
const following = (): ChatState => ({ settled: [], live: newLiveTask("t1"), ended: null });
const run = (state: ChatState, actions: ChatAction[]) => actions.reduce(chatReducer, state);
/** The list in short: content, with the outcome of a decided request and whether buttons are offered. */
const shown = (state: ChatState) =>
  chatMessages(state).map((m) => m.content + (m.confirmCmd ? " [buttons]" : "") + (m.decided ? ` [${m.decided.decision} ${m.decided.at}]` : ""));

describe("approval outcomes from the task's events", () => {
  it("pairs each decision with its request's reason and time, and skips what it cannot read", () => {
    const outcomes = approvalOutcomes([
      requested(1, "a1", "write a.py"),
      decidedEvent(2, "a1", "approved"),
      decidedEvent(3, "a2", "rejected"),
      decidedEvent(4, "a3", "maybe"),
      { seq: 5, kind: "approval_decided", data: { decision: "approved" }, ts: TS(5) },
    ]);
    expect([...outcomes.entries()]).toEqual([
      ["a1", { decided: { decision: "approved", at: TS(2) }, reason: "write a.py" }],
      ["a2", { decided: { decision: "rejected", at: TS(3) }, reason: "" }],
    ]);
  });
});

describe("chat reducer: decided approvals say how and when", () => {
  it.each([
    {
      name: "decided here: the outcome shows at once, and the service's event later keeps it one message",
      actions: [
        poll([requested(1, "a1")], [approval("a1")]),
        { type: "decision", approvalId: "a1", decision: { phase: "closed", decided: { decision: "approved", at: "2026-01-01T14:02:30Z" } } },
      ] as ChatAction[],
      before: ["write a.py [approved 2026-01-01T14:02:30Z]"],
      then: [poll([decidedEvent(2, "a1", "approved"), summary(3, "written")], [], 1)],
      after: ["write a.py [approved " + TS(2) + "]", "written"],
    },
    {
      name: "decided elsewhere: the pending request turns into the outcome the events give",
      actions: [poll([requested(1, "a1")], [approval("a1")])],
      before: ["⚠️ Нужно ваше подтверждение: write a.py [buttons]"],
      then: [poll([decidedEvent(2, "a1", "rejected")], [], 1)],
      after: ["write a.py [rejected " + TS(2) + "]"],
    },
    {
      name: "an approval that ran out reads as expired, not as still asking",
      actions: [poll([requested(1, "a1")], [approval("a1")])],
      before: ["⚠️ Нужно ваше подтверждение: write a.py [buttons]"],
      then: [poll([decidedEvent(2, "a1", "expired")], [], 1)],
      after: ["write a.py [expired " + TS(2) + "]"],
    },
  ])("$name", ({ actions, before, then, after }) => {
    const state = run(following(), actions);
    expect(shown(state)).toEqual(before);
    expect(shown(run(state, then))).toEqual(after);
  });

  it("keeps the files of an approval decided here, folded into the record", () => {
    const state = run(following(), [
      poll([requested(1, "a1")], [approval("a1", [{ path: "a.py", content: "print(1)\n" }])]),
      poll([decidedEvent(2, "a1", "approved")], [], 1),
    ]);
    const [message] = chatMessages(state);
    expect(message).toMatchObject({ content: "write a.py", decided: { decision: "approved" }, patch: [{ path: "a.py" }] });
    expect(message!.confirmCmd).toBeUndefined();
  });

  it("after a reload draws past decisions from the events, in their place, each once", () => {
    const events = [summary(1, "planned"), requested(2, "a1"), decidedEvent(3, "a1", "approved"), summary(4, "written"), requested(5, "a2", "write b.py"), decidedEvent(6, "a2", "rejected")];
    const live = run(following(), [{ type: "append", messages: [{ role: "user", content: "go" }] }, poll(events.slice(0, 4)), poll(events.slice(4), [], 4)]);
    // What the page kept is stored, and a reload starts from it with the same events fetched again.
    const reloaded = run(fromStored(toStored(live), "t1"), [poll(events)]);
    const expected = ["go", "planned", "write a.py [approved " + TS(3) + "]", "written", "write b.py [rejected " + TS(6) + "]"];
    expect(shown(live)).toEqual(expected);
    expect(shown(reloaded)).toEqual(expected);
  });

  it("a decided command line keeps its outcome through storage", () => {
    const line = { role: "assistant" as const, content: "$ rm -rf build", confirmCmd: "rm -rf build" };
    const state = run({ settled: [line], live: null, ended: null }, [{ type: "command-decided", message: line, decided: { decision: "rejected", at: TS(9) } }]);
    expect(shown(fromStored(toStored(state), ""))).toEqual(["$ rm -rf build [rejected " + TS(9) + "]"]);
  });
});
