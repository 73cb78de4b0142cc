import { describe, expect, it } from "vitest";
import { collapsedPiece, isLongPiece, splitPasted } from "./pasted-pieces.ts";

const lines = (count: number) => Array.from({ length: count }, (_, i) => "line " + (i + 1)).join("\n");

describe("pasted blocks", () => {
  it("splits typed text and pasted blocks, dropping empty pieces", () => {
    const content = "look at this:\n```pasted\nA\n```\n\n  \n````pasted\nB\n```\nstill B\n````\nthanks";
    expect(splitPasted(content)).toEqual([
      { kind: "text", text: "look at this:" },
      { kind: "pasted", text: "A" },
      { kind: "pasted", text: "B\n```\nstill B" },
      { kind: "text", text: "thanks" },
    ]);
  });

  it("keeps an unclosed block as typed text", () => {
    expect(splitPasted("```pasted\nno end")).toEqual([{ kind: "text", text: "```pasted\nno end" }]);
  });
});

describe("long pieces", () => {
  it.each([
    { name: "12 lines", text: lines(12), long: false },
    { name: "13 lines", text: lines(13), long: true },
    { name: "900 characters", text: "x".repeat(900), long: false },
    { name: "901 characters", text: "x".repeat(901), long: true },
  ])("$name long: $long", ({ text, long }) => {
    expect(isLongPiece(text)).toBe(long);
  });

  it.each([
    { name: "13 lines show 8", text: lines(13), want: lines(8) + " \u2026" },
    { name: "one long line is cut to 900", text: "y".repeat(2000), want: "y".repeat(900) + " \u2026" },
  ])("$name", ({ text, want }) => {
    expect(collapsedPiece(text)).toBe(want);
  });
});
