import { lstatSync, readdirSync, type Dirent } from "node:fs";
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

/**
 * Lists a folder breadth-first, so a cut list still holds the upper levels whole. Links are left
 * out (they could lead anywhere), as are the cache folders above. Folders come before files, each
 * group by name, so listings are stable.
 */
export function walkFolder(root: string, options: WalkOptions = {}): { entries: WalkEntry[]; truncated: boolean } {
  const max = options.maxEntries ?? Number.POSITIVE_INFINITY;
  const maxDepth = options.maxDepth ?? Number.POSITIVE_INFINITY;
  const entries: WalkEntry[] = [];
  let queue: { fsPath: string; rel: string; depth: number }[] = [{ fsPath: root, rel: "", depth: 0 }];
  while (queue.length > 0) {
    const next: typeof queue = [];
    for (const folder of queue) {
      let items: Dirent[];
      try {
        items = readdirSync(folder.fsPath, { withFileTypes: true });
      } catch {
        continue; // Unreadable or vanished meanwhile: listed as empty.
      }
      items.sort((a, b) => (a.isDirectory() === b.isDirectory() ? (a.name < b.name ? -1 : a.name > b.name ? 1 : 0) : a.isDirectory() ? -1 : 1));
      for (const item of items) {
        if (item.isSymbolicLink()) continue;
        const isDir = item.isDirectory();
        if (!isDir && !item.isFile()) continue;
        if (isDir && SKIPPED_DIRS.has(item.name)) continue;
        if (entries.length >= max) return { entries, truncated: true };
        const fsPath = path.join(folder.fsPath, item.name);
        const rel = folder.rel ? `${folder.rel}/${item.name}` : item.name;
        let size = 0;
        if (!isDir && options.sizes) {
          try {
            size = lstatSync(fsPath).size;
          } catch {
            continue;
          }
        }
        entries.push({ path: rel, name: item.name, type: isDir ? "dir" : "file", depth: folder.depth + 1, size, fsPath });
        if (isDir && folder.depth + 1 < maxDepth) next.push({ fsPath, rel, depth: folder.depth + 1 });
      }
    }
    queue = next;
  }
  return { entries, truncated: false };
}
