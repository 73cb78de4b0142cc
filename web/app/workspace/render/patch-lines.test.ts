import { describe, expect, it } from "vitest";
import { patchSummary, patchTexts } from "./patch-lines.ts";

const diffOf = (count: number) =>
  ["--- a/x", "+++ b/x", "@@ -1 +1 @@", ...Array.from({ length: count - 3 }, (_, i) => (i % 2 ? "+add" : "-del"))].join("\n");

describe("patch summary", () => {
  it.each([
    {
      name: "a small diff, CR LF lines",
      entry: { diff: "--- a/f\r\n+++ b/f\r\n@@ -1,2 +1,2 @@\r\n-old\r\n+new\r\n+more\r\n same", content: "" },
      want: { isDiff: true, added: 2, removed: 1, total: 7, openAtFirst: true },
    },
    {
      name: "removed lines that look like file headers",
      entry: { diff: "--- a/f\n+++ b/f\n@@ -1,2 +1,1 @@\n--- a rule\n+++ counter\n keep", content: "" },
      want: { added: 1, removed: 1 },
    },
    { name: "new content of 3 lines", entry: { diff: "", content: "a\nb\nc" }, want: { isDiff: false, added: 3, removed: 0, total: 3 } },
    { name: "new content with a final newline", entry: { diff: "", content: "a\nb\n" }, want: { added: 2 } },
    { name: "a diff of 250 lines, counted whole", entry: { diff: diffOf(250), content: "" }, want: { added: 123, removed: 124, total: 250, openAtFirst: false } },
    { name: "40 lines start open", entry: { diff: "", content: Array(40).fill("x").join("\n") }, want: { openAtFirst: true } },
    { name: "41 lines start closed", entry: { diff: "", content: Array(41).fill("x").join("\n") }, want: { openAtFirst: false } },
  ])("$name", ({ entry, want }) => {
    expect(patchSummary(entry)).toMatchObject(want);
  });
});

describe("patch texts", () => {
  it("builds both sides from every hunk, marking the skipped part between hunks", () => {
    const diff = ["--- a/f", "+++ b/f", "@@ -1,3 +1,3 @@", " a", "-b", "+B", " c", "@@ -40,2 +40,3 @@", " x", "+y", " z", "\\ No newline at end of file", ""].join("\n");
    expect(patchTexts({ diff, content: "" })).toEqual({ original: "a\nb\nc\n⋯\nx\nz", proposed: "a\nB\nc\n⋯\nx\ny\nz" });
  });

  it("keeps every line of a long diff", () => {
    const texts = patchTexts({ diff: diffOf(5000), content: "" });
    expect(texts.original.split("\n")).toHaveLength(2499);
    expect(texts.proposed.split("\n")).toHaveLength(2498);
  });

  it("compares new content with an empty file", () => {
    expect(patchTexts({ diff: "", content: "a\n-b" })).toEqual({ original: "", proposed: "a\n-b" });
  });
});
