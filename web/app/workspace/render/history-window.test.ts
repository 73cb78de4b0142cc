import { describe, expect, it } from "vitest";
import { entriesAboveView, isNewHistory, nextPieceEntries, OVERSCAN_PX, PIECE_BUDGET_MS } from "./history-window.ts";

const [a, b, c, d, e] = [{}, {}, {}, {}, {}];

describe("history window", () => {
  it.each([
    { name: "the first history in an empty list", previous: [], next: [a, b], fresh: true },
    { name: "a message added at the end", previous: [a, b], next: [a, b, c], fresh: false },
    { name: "the last message replaced (a decision taken)", previous: [a, b], next: [a, d], fresh: false },
    { name: "old messages trimmed and new ones added", previous: [a, b, c], next: [c, d, e], fresh: false },
    { name: "another chat opened", previous: [a, b, c], next: [d, e], fresh: true },
    { name: "the list emptied", previous: [a, b], next: [], fresh: false },
  ])("$name: new history $fresh", ({ previous, next, fresh }) => {
    expect(isNewHistory(previous, next)).toBe(fresh);
  });

  it.each([
    { name: "the view well inside the drawn part", viewTop: 2000, gapBottom: 100, want: 0 },
    { name: "the view just reaching the margin", viewTop: 500, gapBottom: 100, want: 0 },
    { name: "the view inside the margin", viewTop: 400, gapBottom: 100, want: 1 },
    { name: "the view deep in the gap", viewTop: 0, gapBottom: 1600, want: Math.ceil((1600 + OVERSCAN_PX) / 100) },
  ])("entries to draw above: $name", ({ viewTop, gapBottom, want }) => {
    expect(entriesAboveView(viewTop, gapBottom, 100)).toBe(want);
  });

  it("sizes idle pieces to the time budget, at least one entry, and guesses before any figure", () => {
    expect(nextPieceEntries(PIECE_BUDGET_MS / 4)).toBe(4);
    expect(nextPieceEntries(PIECE_BUDGET_MS * 10)).toBe(1);
    expect(nextPieceEntries(0)).toBeGreaterThan(1);
  });
});
