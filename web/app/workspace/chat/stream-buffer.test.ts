import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { readStreamFrame, StreamBuffer } from "./stream-buffer.ts";

describe("StreamBuffer", () => {
  let shown: string[];
  let finals: string[];
  let buffer: StreamBuffer;

  beforeEach(() => {
    vi.useFakeTimers();
    shown = [];
    finals = [];
    buffer = new StreamBuffer({ display: (text) => shown.push(text), final: (text) => finals.push(text) });
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("redraws at most once per 40 ms however fast tokens come", () => {
    for (let i = 0; i < 100; i++) {
      buffer.add("t" + i + " ");
      vi.advanceTimersByTime(4);
    }
    vi.advanceTimersByTime(40);
    // 400 ms of tokens every 4 ms: one redraw per 40 ms window, each with everything so far.
    expect(shown.length).toBe(10);
    expect(shown.at(-1)).toBe(Array.from({ length: 100 }, (_, i) => "t" + i + " ").join(""));
    expect(finals).toEqual([]);
  });

  it("keeps only the last 12000 characters", () => {
    buffer.add("a".repeat(7000));
    buffer.add("b".repeat(7000));
    vi.advanceTimersByTime(40);
    expect(shown.at(-1)).toBe("a".repeat(5000) + "b".repeat(7000));
    buffer.flush();
    expect(finals).toEqual(["a".repeat(5000) + "b".repeat(7000)]);
  });

  it("voids the text on discard without leaving a message", () => {
    buffer.add("half a sent");
    vi.advanceTimersByTime(40);
    buffer.add("ence");
    buffer.discard();
    vi.advanceTimersByTime(100);
    expect(shown).toEqual(["half a sent", ""]);
    buffer.flush();
    expect(finals).toEqual([]);
  });

  it("flushes the trimmed text once, cancelling the pending redraw", () => {
    buffer.add("  the report \n");
    buffer.flush();
    vi.advanceTimersByTime(100);
    expect(finals).toEqual(["the report"]);
    expect(shown).toEqual([]);
    buffer.flush();
    expect(finals).toEqual(["the report"]);
  });
});

describe("readStreamFrame", () => {
  it.each([
    { raw: JSON.stringify({ kind: "agent.token", data: { text: "he" } }), want: { kind: "token", text: "he" } },
    { raw: JSON.stringify({ kind: "agent.token", data: { text: "" } }), want: { kind: "ignore" } },
    { raw: JSON.stringify({ kind: "agent.reasoning", data: { text: "why", tokens: 12 } }), want: { kind: "reasoning", text: "why", tokens: 12 } },
    { raw: JSON.stringify({ kind: "agent.reasoning", data: { text: "why", tokens: "12" } }), want: { kind: "reasoning", text: "why", tokens: 0 } },
    { raw: JSON.stringify({ kind: "agent.reasoning", data: { text: "  " } }), want: { kind: "ignore" } },
    { raw: JSON.stringify({ kind: "agent_retry", data: {} }), want: { kind: "discard" } },
    { raw: JSON.stringify({ kind: "problem_detected" }), want: { kind: "discard" } },
    { raw: JSON.stringify({ kind: "step_done", data: { step: 1 } }), want: { kind: "flush" } },
    { raw: JSON.stringify({ kind: "task_report", data: {} }), want: { kind: "flush" } },
    { raw: JSON.stringify({ kind: "task_done", data: {} }), want: { kind: "flush" } },
    { raw: JSON.stringify({ kind: "agent_called", data: {} }), want: { kind: "ignore" } },
    { raw: "{not json", want: { kind: "ignore" } },
    { raw: "null", want: { kind: "ignore" } },
    { raw: new ArrayBuffer(2), want: { kind: "ignore" } },
  ])("$raw", ({ raw, want }) => {
    expect(readStreamFrame(raw)).toEqual(want);
  });
});
