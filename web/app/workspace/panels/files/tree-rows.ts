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

/**
 * A cheap stand-in for the collation: lower case, runs of digits padded to one width. It agrees
 * with the collator for most names, and where it does not, the collator's own pass below repairs
 * the order.
 */
function roughKey(entry: TreeEntry): string {
  const name = entry.name;
  let key = entry.type === "dir" ? "0" : "1";
  let copied = 0;
  for (let i = 0; i < name.length; ) {
    if (!isDigit(name.charCodeAt(i))) {
      i++;
      continue;
    }
    let end = i + 1;
    while (end < name.length && isDigit(name.charCodeAt(end))) end++;
    key += name.slice(copied, i) + DIGIT_PAD.slice(Math.min(end - i, DIGIT_PAD.length)) + name.slice(i, end);
    copied = i = end;
  }
  return (key + name.slice(copied)).toLowerCase();
}

const DIGIT_PAD = "0000000000000000";
const isDigit = (code: number) => code >= 48 && code <= 57;

/**
 * Folders before files, names in the interface language's collation ("file9" before "file10").
 * A numeric collator costs microseconds a comparison, and a full sort of a folder of ten
 * thousand entries takes over a hundred thousand of them, which held back the tree's first rows.
 * So the entries are first put in a rough order by plain string keys, then checked pairwise with
 * the collator, each one out of place moved to where the collator puts it. The result is exactly
 * the collator's order; when the rough order was far off, a full collator sort is cheaper and
 * is done instead.
 */
export function sortEntries(entries: readonly TreeEntry[], collator: Intl.Collator): TreeEntry[] {
  const compare = (a: TreeEntry, b: TreeEntry) => (a.type === b.type ? collator.compare(a.name, b.name) : a.type === "dir" ? -1 : 1);
  const keyed = entries.map((entry) => ({ entry, key: roughKey(entry) }));
  keyed.sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));
  const sorted = keyed.map((item) => item.entry);
  let moves = 0;
  for (let i = 1; i < sorted.length; i++) {
    const item = sorted[i]!;
    if (compare(sorted[i - 1]!, item) <= 0) continue;
    if (++moves > sorted.length / 8) return [...entries].sort(compare);
    // sorted[0..i) is in the collator's order: find the place after every entry not above this one.
    let low = 0;
    let high = i - 1;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (compare(sorted[middle]!, item) <= 0) low = middle + 1;
      else high = middle;
    }
    sorted.splice(i, 1);
    sorted.splice(low, 0, item);
  }
  return sorted;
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
