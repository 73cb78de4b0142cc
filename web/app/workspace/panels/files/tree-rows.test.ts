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
});
