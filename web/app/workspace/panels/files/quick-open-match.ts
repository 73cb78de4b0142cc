/** Which files quick open offers for what was typed: a plain filter, no ranking. */
import type { FileEntry } from "./file-entry.ts";

/** Most rows quick open shows. */
export const QUICK_OPEN_ROWS = 60;

/** Whether the characters of `query` occur in `text` in order, scanning `text` once. */
export function isSubsequence(query: string, text: string): boolean {
  let next = 0;
  for (let i = 0; i < text.length && next < query.length; i++) {
    if (text[i] === query[next]) next++;
  }
  return next === query.length;
}

/**
 * The files shown for `input`: with nothing typed the first 60 files; otherwise the first 60 in
 * list order whose lower-cased path contains the query or holds its characters in order.
 */
export function quickOpenMatches(entries: readonly FileEntry[], input: string): FileEntry[] {
  const query = input.trim().toLowerCase();
  const shown: FileEntry[] = [];
  for (const entry of entries) {
    if (entry.type !== "file") continue;
    if (query !== "") {
      const path = entry.path.toLowerCase();
      if (!path.includes(query) && !isSubsequence(query, path)) continue;
    }
    shown.push(entry);
    if (shown.length === QUICK_OPEN_ROWS) break;
  }
  return shown;
}
