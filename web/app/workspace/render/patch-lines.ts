/**
 * One file of an approval, without a DOM: its added and removed counts, and the two texts the
 * merge view compares. A unified diff gives only the lines around its changes, so each side is
 * built from its hunks, with a marker line where the diff skipped part of the file; new content
 * is compared with an empty file.
 */
import type { PatchEntry } from "../chat/types.ts";

/** Files this short start open. */
export const PATCH_OPEN_LINES = 40;
/** Stands for the lines a diff leaves out between two of its hunks; the same on both sides. */
export const SKIPPED_MARKER = "⋯";

export interface PatchSummary {
  isDiff: boolean;
  added: number;
  removed: number;
  /** Lines of the diff or the content. */
  total: number;
  openAtFirst: boolean;
}

export interface PatchTexts {
  original: string;
  proposed: string;
}

function sourceLines(entry: Pick<PatchEntry, "diff" | "content">): { isDiff: boolean; lines: string[] } {
  const isDiff = typeof entry.diff === "string" && entry.diff !== "";
  const source = isDiff ? entry.diff : typeof entry.content === "string" ? entry.content : "";
  return { isDiff, lines: source.replace(/\r\n/g, "\n").split("\n") };
}

/** Walks a diff's hunks; file headers count only before the first hunk, so a removed "-- x" line is a removal. */
function walkDiff(lines: readonly string[], visit: (kind: "hunk" | "add" | "remove" | "same", text: string) => void) {
  let inHunk = false;
  for (const line of lines) {
    if (line.startsWith("@@")) {
      inHunk = true;
      visit("hunk", line);
    } else if (!inHunk || line.startsWith("\\")) {
      continue;
    } else if (line.startsWith("+")) visit("add", line.slice(1));
    else if (line.startsWith("-")) visit("remove", line.slice(1));
    else visit("same", line.startsWith(" ") ? line.slice(1) : line);
  }
}

export function patchSummary(entry: Pick<PatchEntry, "diff" | "content">): PatchSummary {
  const { isDiff, lines } = sourceLines(entry);
  let added = 0;
  let removed = 0;
  if (isDiff) {
    walkDiff(lines, (kind) => {
      if (kind === "add") added++;
      else if (kind === "remove") removed++;
    });
  } else {
    // A final newline ends the last line; it does not start another.
    added = lines.length > 1 && lines.at(-1) === "" ? lines.length - 1 : lines.length;
  }
  return { isDiff, added, removed, total: lines.length, openAtFirst: lines.length <= PATCH_OPEN_LINES };
}

export function patchTexts(entry: Pick<PatchEntry, "diff" | "content">): PatchTexts {
  const { isDiff, lines } = sourceLines(entry);
  if (!isDiff) return { original: "", proposed: lines.join("\n") };
  const original: string[] = [];
  const proposed: string[] = [];
  let hunks = 0;
  walkDiff(lines, (kind, text) => {
    if (kind === "hunk") {
      if (hunks++ > 0) {
        original.push(SKIPPED_MARKER);
        proposed.push(SKIPPED_MARKER);
      }
    } else if (kind === "add") proposed.push(text);
    else if (kind === "remove") original.push(text);
    else {
      original.push(text);
      proposed.push(text);
    }
  });
  // A trailing empty line of the diff text is its final newline, not a context line.
  if (lines.at(-1) === "" && original.at(-1) === "" && proposed.at(-1) === "") {
    original.pop();
    proposed.pop();
  }
  return { original: original.join("\n"), proposed: proposed.join("\n") };
}
