import { describe, expect, it } from "vitest";
import { patchLines } from "./patch-lines.ts";

const diffOf = (count: number) =>
  ["--- a/x", "+++ b/x", "@@ -1 +1 @@", ...Array.from({ length: count - 3 }, (_, i) => (i % 2 ? "+add" : "-del"))].join("\n");

describe("patch lines", () => {
  it.each([
    {
      name: "a small diff, CR LF lines",
      entry: { diff: "--- a/f\r\n+++ b/f\r\n@@ -1,2 +1,2 @@\r\n-old\r\n+new\r\n+more\r\n same", content: "" },
      want: { isDiff: true, added: 2, removed: 1, total: 7, hidden: 0, openAtFirst: true },
    },
    {
      name: "new content of 3 lines",
      entry: { diff: "", content: "a\nb\nc" },
      want: { isDiff: false, added: 3, removed: 0, total: 3, hidden: 0, openAtFirst: true },
    },
    {
      name: "a diff of 250 lines",
      entry: { diff: diffOf(250), content: "" },
      want: { isDiff: true, added: 123, removed: 124, total: 250, hidden: 50, openAtFirst: false },
    },
    {
      name: "content of exactly 40 lines starts open, 41 closed",
      entry: { diff: "", content: Array(40).fill("x").join("\n") },
      want: { added: 40, openAtFirst: true },
    },
    {
      name: "41 lines",
      entry: { diff: "", content: Array(41).fill("x").join("\n") },
      want: { added: 41, openAtFirst: false },
    },
  ])("$name", ({ entry, want }) => {
    expect(patchLines(entry)).toMatchObject(want);
  });

  it("cuts at 200 shown lines and colours each kind", () => {
    const lines = patchLines({ diff: diffOf(250), content: "" });
    expect(lines.shown).toHaveLength(200);
    expect(lines.shown.slice(0, 5).map((line) => line.kind)).toEqual(["meta", "meta", "meta", "remove", "add"]);
  });

  it("prefixes every content line as added", () => {
    expect(patchLines({ diff: "", content: "a\n-b" }).shown).toEqual([
      { text: "+ a", kind: "add" },
      { text: "+ -b", kind: "add" },
    ]);
  });
});
