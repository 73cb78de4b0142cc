/**
 * The rows the file tree draws: every entry whose folders up to the top are open, one level
 * deeper per folder. Folders load when they are first opened, so a row of an open folder that is
 * still loading (or failed) is followed by no children yet.
 */
import type { TreeEntry } from "./file-source.ts";

/** One folder's listing as the tree keeps it. */
export interface FolderState {
  entries: readonly TreeEntry[];
  loading: boolean;
  failed: boolean;
  truncated: boolean;
}

export interface TreeRow {
  entry: TreeEntry;
  depth: number;
  open: boolean;
  /** An open folder whose listing is on its way. */
  loading: boolean;
}

/** Folders before files, names in the interface language's collation ("file9" before "file10"). */
export function sortEntries(entries: readonly TreeEntry[], collator: Intl.Collator): TreeEntry[] {
  return [...entries].sort((a, b) => (a.type === b.type ? collator.compare(a.name, b.name) : a.type === "dir" ? -1 : 1));
}

/** The visible rows, top to bottom; "" is the project's top folder. */
export function treeRows(folders: ReadonlyMap<string, FolderState>, expanded: ReadonlySet<string>): TreeRow[] {
  const rows: TreeRow[] = [];
  const walk = (path: string, depth: number) => {
    const folder = folders.get(path);
    if (!folder) return;
    for (const entry of folder.entries) {
      const open = entry.type === "dir" && expanded.has(entry.path);
      rows.push({ entry, depth, open, loading: open && (folders.get(entry.path)?.loading ?? true) });
      if (open) walk(entry.path, depth + 1);
    }
  };
  walk("", 0);
  return rows;
}

/** The folder a new file or folder goes into when the given row is the one picked. */
export function folderOf(path: string, type: "file" | "dir"): string {
  if (type === "dir") return path;
  const slash = path.lastIndexOf("/");
  return slash < 0 ? "" : path.slice(0, slash);
}

/** Whether `path` is `folder` itself or lies inside it. */
export function isInside(path: string, folder: string): boolean {
  return path === folder || path.startsWith(folder + "/");
}
