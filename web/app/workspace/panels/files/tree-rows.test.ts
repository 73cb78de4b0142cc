import { describe, expect, it } from "vitest";
import type { TreeEntry } from "./file-source.ts";
import { sortEntries, treeRows, type FolderState } from "./tree-rows.ts";

const entry = (path: string, type: "file" | "dir"): TreeEntry => ({ name: path.slice(path.lastIndexOf("/") + 1), path, type });
const loaded = (...entries: TreeEntry[]): FolderState => ({ entries, loading: false, failed: false, truncated: false });

describe("treeRows", () => {
  it("shows open folders' children one level deeper, and an open folder still loading as such", () => {
    const folders = new Map([
      ["", loaded(entry("a", "dir"), entry("b", "dir"), entry("c.md", "file"))],
      ["a", loaded(entry("a/x.txt", "file"))],
    ]);
    const rows = treeRows(folders, new Set(["a", "b"]));
    expect(rows.map((row) => [row.entry.path, row.depth, row.open, row.loading])).toEqual([
      ["a", 0, true, false],
      ["a/x.txt", 1, false, false],
      ["b", 0, true, true],
      ["c.md", 0, false, false],
    ]);
  });

  it("draws ten thousand entries of an open folder without walking them twice", () => {
    const many = Array.from({ length: 10_000 }, (_, i) => entry(`big/f${i}.ts`, "file"));
    const rows = treeRows(new Map([["", loaded(entry("big", "dir"))], ["big", loaded(...many)]]), new Set(["big"]));
    expect(rows).toHaveLength(10_001);
  });
});

describe("sortEntries", () => {
  it("puts folders first and sorts names as people read them", () => {
    const sorted = sortEntries([entry("file10", "file"), entry("Б", "file"), entry("file9", "file"), entry("б.txt", "file"), entry("z", "dir")], new Intl.Collator("ru", { numeric: true }));
    expect(sorted.map((item) => item.name)).toEqual(["z", "Б", "б.txt", "file9", "file10"]);
  });

  // Names where plain lower-case string order and the collation disagree: punctuation, leading
  // zeros, accents, letter case, Cyrillic and Latin, long digit runs.
  const awkward = ["_init.py", "-flag", ".env", "a_b", "a-b", "a.b", "ab", "AB", "Ab", "file01", "file1", "file001.txt", "é.md", "e.md", "f.md", "Ёлка", "ель", "яма", "Zeta", "zeta", "10", "9", "v1.10.2", "v1.9.12", "x99999999999999999999", "x100000000000000000000"];

  it.each([
    ["awkward names", awkward.map((name, i) => entry(name, i % 3 === 0 ? "dir" : "file"))],
    ["awkward names, reversed", awkward.map((name, i) => entry(name, i % 3 === 0 ? "dir" : "file")).reverse()],
    ["ten thousand numbered files", Array.from({ length: 10_000 }, (_, i) => entry(`module-${String((i * 7919) % 10_000).padStart(5, "0")}.ts`, "file"))],
    ["ten thousand names the rough order gets wrong", Array.from({ length: 10_000 }, (_, i) => entry((i % 2 ? "_" : "-") + ((i * 7919) % 10_000), "file"))],
  ])("gives exactly the collator's own order for %s", (_, entries) => {
    for (const locale of ["ru", "en"]) {
      const collator = new Intl.Collator(locale, { numeric: true });
      const expected = [...entries].sort((a, b) => (a.type === b.type ? collator.compare(a.name, b.name) : a.type === "dir" ? -1 : 1));
      expect(sortEntries(entries, collator).map((item) => item.name)).toEqual(expected.map((item) => item.name));
    }
  });
});
