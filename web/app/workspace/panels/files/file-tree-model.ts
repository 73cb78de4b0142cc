/**
 * The tree the file column shows, built from the flat list. Folders come before files, and names
 * sort in the interface language's collation, so "Б" sorts next to "б" and "file10" after "file9".
 */
import type { FileEntry } from "./file-entry.ts";

export interface FileNode {
  name: string;
  /** The segments up to this node, joined with "/". */
  path: string;
  type: "file" | "dir";
  children: FileNode[];
}

/** Builds the tree under a nameless root folder. */
export function buildFileTree(entries: readonly FileEntry[], collator: Intl.Collator): FileNode {
  const root: FileNode = { name: "", path: "", type: "dir", children: [] };
  // One index per folder, so a list of a few thousand entries does not rescan its siblings.
  const childIndex = new Map<FileNode, Map<string, FileNode>>();
  const indexOf = (node: FileNode) => {
    let index = childIndex.get(node);
    if (!index) childIndex.set(node, (index = new Map()));
    return index;
  };
  for (const entry of entries) {
    const segments = entry.path.split("/").filter((segment) => segment !== "");
    let node = root;
    segments.forEach((name, i) => {
      const last = i === segments.length - 1;
      const index = indexOf(node);
      let child = index.get(name);
      if (!child) {
        child = { name, path: segments.slice(0, i + 1).join("/"), type: last ? entry.type : "dir", children: [] };
        index.set(name, child);
        node.children.push(child);
      } else if (last && entry.type === "file") {
        child.type = "file";
      }
      node = child;
    });
  }
  sortTree(root, collator);
  return root;
}

function sortTree(node: FileNode, collator: Intl.Collator): void {
  node.children.sort((a, b) => (a.type === b.type ? collator.compare(a.name, b.name) : a.type === "dir" ? -1 : 1));
  for (const child of node.children) sortTree(child, collator);
}

/** The folders a first load opens: every folder at the top level. */
export function topLevelFolders(entries: readonly FileEntry[]): string[] {
  return entries.filter((entry) => entry.type === "dir" && !entry.path.includes("/")).map((entry) => entry.path);
}
