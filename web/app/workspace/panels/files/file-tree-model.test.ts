import { describe, expect, it } from "vitest";
import { buildFileTree, topLevelFolders, type FileNode } from "./file-tree-model.ts";
import type { FileEntry } from "./file-entry.ts";

/** The tree as indented lines: "name/" for folders. */
function outline(node: FileNode, depth = 0): string[] {
  return node.children.flatMap((child) => [
    "  ".repeat(depth) + child.name + (child.type === "dir" ? "/" : ""),
    ...outline(child, depth + 1),
  ]);
}

const file = (path: string): FileEntry => ({ path, type: "file" });
const dir = (path: string): FileEntry => ({ path, type: "dir" });

describe("buildFileTree", () => {
  const ru = new Intl.Collator("ru-RU");

  it.each([
    {
      name: "a folder before a file, whatever the names",
      entries: [dir("a"), file("a/b.txt"), file("c.md")],
      want: ["a/", "  b.txt", "c.md"],
    },
    {
      name: "files before their folder in the list still nest, and missing folders are made",
      entries: [file("src/lib/x.ts"), file("src/main.ts"), dir("src")],
      want: ["src/", "  lib/", "    x.ts", "  main.ts"],
    },
    {
      name: "Russian collation: Cyrillic first, each case beside the other",
      entries: [file("b.txt"), file("Б.txt"), file("a.txt"), file("B.txt"), file("а.txt")],
      want: ["а.txt", "Б.txt", "a.txt", "b.txt", "B.txt"],
    },
    {
      name: "empty segments dropped",
      entries: [file("/x//y.py"), file("z/")],
      want: ["x/", "  y.py", "z"],
    },
    {
      name: "a file entry for a node made as a folder turns it into a file",
      entries: [file("a/b"), file("a")],
      want: ["a", "  b"],
    },
  ])("$name", ({ entries, want }) => {
    expect(outline(buildFileTree(entries, ru))).toEqual(want);
  });

  it("gives each node its path from the root", () => {
    const tree = buildFileTree([file("src/app/main.py")], ru);
    expect(tree.children[0]!.children[0]!.children[0]!).toMatchObject({ name: "main.py", path: "src/app/main.py", type: "file" });
  });

  it("names the top-level folders only", () => {
    expect(topLevelFolders([dir("a"), dir("a/b"), file("c"), dir("d")])).toEqual(["a", "d"]);
  });
});
