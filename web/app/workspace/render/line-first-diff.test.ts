import { describe, expect, it } from "vitest";
import { Chunk } from "@codemirror/merge";
import { Text } from "@codemirror/state";
import { lineFirstDiff, reviewDiffConfig } from "./line-first-diff.ts";

const lines = (count: number, line: (i: number) => string) => Array.from({ length: count }, (_, i) => line(i) + "\n").join("");
const bigFile = lines(5000, (i) => `const value${i} = compute(${i}, "line ${i} of the file");`);
/** A one-word edit every 50 lines: a hundred changes spread over the whole file. */
const bigEdited = bigFile
  .split("\n")
  .map((line, i) => (i % 50 === 25 ? line.replace("compute", "computeFaster") : line))
  .join("\n");

/** Applies the changes to `a`, to check they really turn it into `b`. */
function applyChanges(a: string, b: string, changes: ReturnType<typeof lineFirstDiff>): string {
  let out = "";
  let at = 0;
  for (const change of changes) {
    out += a.slice(at, change.fromA) + b.slice(change.fromB, change.toB);
    at = change.toA;
  }
  return out + a.slice(at);
}

const chunksOf = (a: string, b: string) => Chunk.build(Text.of(a.split("\n")), Text.of(b.split("\n")), reviewDiffConfig);
/** Each chunk as the changed lines of both sides, 1-based, "from-to" ("" for none). */
function chunkLines(a: string, b: string): string[] {
  const docA = Text.of(a.split("\n"));
  const docB = Text.of(b.split("\n"));
  const span = (doc: Text, from: number, to: number) => (from === to ? "" : `${doc.lineAt(from).number}-${doc.lineAt(to - 1).number}`);
  return chunksOf(a, b).map((chunk) => `${span(docA, chunk.fromA, chunk.toA)}/${span(docB, chunk.fromB, chunk.toB)}`);
}

describe("lineFirstDiff", () => {
  const brace = lines(30, (i) => (i % 3 === 2 ? "}" : `  call(${i});`));
  const cases: { name: string; a: string; b: string; chunks?: string[] }[] = [
    { name: "identical texts", a: "a\nb\n", b: "a\nb\n", chunks: [] },
    { name: "a new file", a: "", b: "one\ntwo\n", chunks: ["/1-2"] },
    { name: "everything removed", a: "one\ntwo\n", b: "", chunks: ["1-2/"] },
    { name: "a word changed inside a line", a: "a\nlet x = 1;\nc\n", b: "a\nlet x = 2;\nc\n", chunks: ["2-2/2-2"] },
    { name: "lines inserted and removed far apart", a: lines(40, (i) => `l${i}`), b: lines(40, (i) => `l${i}`).replace("l5\n", "").replace("l30\n", "l30\nnew\nnewer\n"), chunks: ["6-6/", "/31-32"] },
    { name: "a final newline added", a: "one\ntwo", b: "one\ntwo\n" },
    { name: "repeated lines around an edit", a: brace, b: brace.replace("  call(13);", "  call(13, more);"), chunks: ["14-14/14-14"] },
    { name: "texts with nothing in common", a: lines(200, (i) => `a${i}`), b: lines(150, (i) => `b${i}`) },
    { name: "a 5 000-line file with a hundred one-word edits", a: bigFile, b: bigEdited },
  ];

  it.each(cases)("turns the first text into the second: $name", ({ a, b, chunks }) => {
    expect(applyChanges(a, b, lineFirstDiff(a, b))).toBe(b);
    if (chunks) expect(chunkLines(a, b)).toEqual(chunks);
  });

  it("finds each of a hundred edits spread over a large file as its own one-line change", () => {
    const found = chunkLines(bigFile, bigEdited);
    expect(found).toHaveLength(100);
    expect(found.slice(0, 2)).toEqual(["26-26/26-26", "76-76/76-76"]);
    // Only the inserted word is marked inside the line, not the whole line.
    const first = chunksOf(bigFile, bigEdited)[0]!;
    expect(first.changes.map((change) => bigEdited.slice(first.fromB + change.fromB, first.fromB + change.toB))).toEqual(["Faster"]);
  });

  it("still gives a correct answer when the texts have more distinct lines than it can encode", () => {
    const a = lines(70_000, (i) => `row ${i}`);
    const b = a.replace("row 123\n", "row 123 changed\n");
    expect(applyChanges(a, b, lineFirstDiff(a, b))).toBe(b);
  });

  it("hands out a fresh array each time, since the merge view edits it in place", () => {
    const first = lineFirstDiff(bigFile, bigEdited);
    first.length = 0;
    expect(lineFirstDiff(bigFile, bigEdited)).toHaveLength(100);
  });
});
