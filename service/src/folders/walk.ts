import { lstatSync, readdirSync, type Dirent } from "node:fs";
import { readdir } from "node:fs/promises";
import path from "node:path";

/** Folders that hold tools' caches rather than the project's own files. */
export const SKIPPED_DIRS = new Set([".git", "node_modules", "__pycache__", ".venv", ".mypy_cache", ".pytest_cache"]);

export interface WalkEntry {
  /** Relative path with "/" separators. */
  path: string;
  name: string;
  type: "file" | "dir";
  depth: number;
  size: number;
  fsPath: string;
}

export interface WalkOptions {
  /** Stop after this many entries; `truncated` then tells. */
  maxEntries?: number;
  maxDepth?: number;
  /** Whether to read sizes (one lstat per file). */
  sizes?: boolean;
}

type Queue = { fsPath: string; rel: string; depth: number }[];

function byKindThenName(a: Dirent, b: Dirent): number {
  if (a.isDirectory() !== b.isDirectory()) return a.isDirectory() ? -1 : 1;
  return a.name < b.name ? -1 : a.name > b.name ? 1 : 0;
}

/**
 * Takes one folder's items into the listing; returns false once the listing is full. Shared by the
 * two walkers so that both keep the same rules.
 */
function take(folder: Queue[number], items: Dirent[], entries: WalkEntry[], next: Queue, max: number, maxDepth: number, sizeOf: ((fsPath: string) => number | null) | null): boolean {
  items.sort(byKindThenName);
  for (const item of items) {
    if (item.isSymbolicLink()) continue;
    const isDir = item.isDirectory();
    if (!isDir && !item.isFile()) continue;
    if (isDir && SKIPPED_DIRS.has(item.name)) continue;
    if (entries.length >= max) return false;
    const fsPath = path.join(folder.fsPath, item.name);
    const rel = folder.rel ? `${folder.rel}/${item.name}` : item.name;
    let size = 0;
    if (!isDir && sizeOf) {
      const measured = sizeOf(fsPath);
      if (measured === null) continue;
      size = measured;
    }
    entries.push({ path: rel, name: item.name, type: isDir ? "dir" : "file", depth: folder.depth + 1, size, fsPath });
    if (isDir && folder.depth + 1 < maxDepth) next.push({ fsPath, rel, depth: folder.depth + 1 });
  }
  return true;
}

function lstatSize(fsPath: string): number | null {
  try {
    return lstatSync(fsPath).size;
  } catch {
    return null;
  }
}

/**
 * Lists a folder breadth-first, so a cut list still holds the upper levels whole. Links are left
 * out (they could lead anywhere), as are the cache folders above. Folders come before files, each
 * group by name, so listings are stable.
 */
export function walkFolder(root: string, options: WalkOptions = {}): { entries: WalkEntry[]; truncated: boolean } {
  const max = options.maxEntries ?? Number.POSITIVE_INFINITY;
  const maxDepth = options.maxDepth ?? Number.POSITIVE_INFINITY;
  const entries: WalkEntry[] = [];
  let queue: Queue = [{ fsPath: root, rel: "", depth: 0 }];
  while (queue.length > 0) {
    const next: Queue = [];
    for (const folder of queue) {
      let items: Dirent[];
      try {
        items = readdirSync(folder.fsPath, { withFileTypes: true });
      } catch {
        continue; // Unreadable or vanished meanwhile: listed as empty.
      }
      if (!take(folder, items, entries, next, max, maxDepth, options.sizes ? lstatSize : null)) return { entries, truncated: true };
    }
    queue = next;
  }
  return { entries, truncated: false };
}

/** The same listing without sizes, reading folders asynchronously so a big walk does not hold up other requests. */
export async function walkFolderAsync(root: string, options: Omit<WalkOptions, "sizes"> = {}): Promise<{ entries: WalkEntry[]; truncated: boolean }> {
  const max = options.maxEntries ?? Number.POSITIVE_INFINITY;
  const maxDepth = options.maxDepth ?? Number.POSITIVE_INFINITY;
  const entries: WalkEntry[] = [];
  let queue: Queue = [{ fsPath: root, rel: "", depth: 0 }];
  while (queue.length > 0) {
    const next: Queue = [];
    // Read a level's folders together, then take them in order so the listing stays stable.
    for (let start = 0; start < queue.length; start += 32) {
      const batch = queue.slice(start, start + 32);
      const listed = await Promise.all(batch.map((folder) => readdir(folder.fsPath, { withFileTypes: true }).catch(() => [] as Dirent[])));
      for (let i = 0; i < batch.length; i++) {
        if (!take(batch[i]!, listed[i]!, entries, next, max, maxDepth, null)) return { entries, truncated: true };
      }
    }
    queue = next;
  }
  return { entries, truncated: false };
}
