import { describe, expect, it } from "vitest";
import type { ArchNode } from "@quorix/protocol";
import { MAX_TREE_NODES, parseGitLog, snapshotFromFiles } from "./local-snapshot.ts";

/** The tree as indented lines, "name/" for folders. */
function outline(node: ArchNode, indent = ""): string[] {
  return node.children.flatMap((child) => [indent + child.name + (child.type === "dir" ? "/" : ""), ...outline(child, indent + "  ")]);
}

describe("local project map", () => {
  it("builds the folders from the file paths, folders first at each level, and counts both", () => {
    const snapshot = snapshotFromFiles("shop", ["src/app.ts", "README.md", "src/lib/db.ts", "./src/lib/db.ts", "../escape", "a/../b"], false, null);
    expect(outline(snapshot.tree)).toEqual(["src/", "  lib/", "    db.ts", "  app.ts", "README.md"]);
    expect(snapshot.tree).toMatchObject({ name: "shop", path: "", type: "dir" });
    expect(snapshot.tree.children[0]!.children[0]!.children[0]).toEqual({ name: "db.ts", path: "src/lib/db.ts", type: "file", size: 0, children: [] });
    expect(snapshot.stats).toEqual({ files: 3, dirs: 2, truncated: false });
    expect([snapshot.branch, snapshot.commit, snapshot.events]).toEqual(["", "", []]);
  });

  it("keeps the upper levels whole when the tree is cut, and says it was cut", () => {
    const deep = Array.from({ length: MAX_TREE_NODES }, (_, i) => `deep/f${i}.txt`);
    const snapshot = snapshotFromFiles("big", [...deep, "top.txt", "other/x.txt"], false, null);
    expect(snapshot.tree.children.map((child) => child.path)).toEqual(["deep", "other", "top.txt"]);
    expect(snapshot.stats).toEqual({ files: MAX_TREE_NODES + 2, dirs: 2, truncated: true });
    const count = (node: ArchNode): number => node.children.reduce((sum, child) => sum + 1 + count(child), 0);
    expect(count(snapshot.tree)).toBe(MAX_TREE_NODES);
    expect(snapshotFromFiles("cut", ["a.txt"], true, null).stats.truncated).toBe(true);
  });

  it.each([
    {
      what: "a history on a branch",
      stdout: "0123456789abcdef\x1fHEAD -> main, origin/main\x1f2026-01-02T03:04:05+00:00\x1fAdd the cart\x1e\nfedcba9876543210\x1f\x1f2026-01-01T00:00:00+00:00\x1fFirst: a|b\x1e\n",
      want: {
        branch: "main",
        commit: "0123456789abcdef",
        events: [
          { sha: "0123456", message: "Add the cart", date: "2026-01-02T03:04:05+00:00" },
          { sha: "fedcba9", message: "First: a|b", date: "2026-01-01T00:00:00+00:00" },
        ],
      },
    },
    { what: "a detached head", stdout: "0123456789\x1fHEAD, tag: v1\x1f2026-01-02T00:00:00Z\x1fRelease\x1e", want: { branch: "", commit: "0123456789", events: [{ sha: "0123456", message: "Release", date: "2026-01-02T00:00:00Z" }] } },
    { what: "no commits", stdout: "", want: { branch: "", commit: "", events: [] } },
  ])("reads $what from git log", ({ stdout, want }) => {
    expect(parseGitLog(stdout)).toEqual(want);
  });
});
