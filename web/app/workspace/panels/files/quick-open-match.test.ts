import { describe, expect, it } from "vitest";
import { QUICK_OPEN_ROWS, isSubsequence, quickOpenMatches } from "./quick-open-match.ts";
import type { FileEntry } from "./file-entry.ts";

const list: FileEntry[] = [
  { path: "src", type: "dir" },
  { path: "src/main.py", type: "file" },
  { path: "src/Models.py", type: "file" },
  { path: "README.md", type: "file" },
  { path: "docs/manual.pdf", type: "file" },
];

describe("quick open", () => {
  it.each([
    { query: "mnpy", want: ["src/main.py"] },
    { query: "  MAIN ", want: ["src/main.py"] },
    { query: "src", want: ["src/main.py", "src/Models.py"] },
    { query: "md", want: ["src/Models.py", "README.md", "docs/manual.pdf"] },
    { query: "ma", want: ["src/main.py", "docs/manual.pdf"] },
    { query: "ypm", want: [] },
    { query: "zz", want: [] },
    { query: "", want: ["src/main.py", "src/Models.py", "README.md", "docs/manual.pdf"] },
  ])("'$query'", ({ query, want }) => {
    expect(quickOpenMatches(list, query).map((entry) => entry.path)).toEqual(want);
  });

  it("shows the first 60 in list order, with and without a query", () => {
    const many: FileEntry[] = Array.from({ length: 75 }, (_, i) => ({ path: `f${String(i).padStart(2, "0")}.ts`, type: "file" }));
    expect(quickOpenMatches(many, "").map((e) => e.path)).toEqual(many.slice(0, QUICK_OPEN_ROWS).map((e) => e.path));
    expect(quickOpenMatches(many, "ts")).toHaveLength(QUICK_OPEN_ROWS);
    expect(QUICK_OPEN_ROWS).toBe(60);
  });

  it.each([
    { query: "abc", text: "a-b-c", want: true },
    { query: "aab", text: "ab", want: false },
    { query: "", text: "x", want: true },
    { query: "ba", text: "ab", want: false },
  ])("subsequence $query in $text", ({ query, text, want }) => {
    expect(isSubsequence(query, text)).toBe(want);
  });
});
