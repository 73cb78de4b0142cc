/** The lines, counts and colours of one file of an approval, without a DOM. */
import type { PatchEntry } from "../chat/types.ts";

/** Longer files show their head only; the rest is counted in a last line. */
export const PATCH_LINE_LIMIT = 200;
/** Files this short start open. */
export const PATCH_OPEN_LINES = 40;

export type PatchLineKind = "add" | "remove" | "meta" | "plain";

export interface PatchLines {
  isDiff: boolean;
  /** At most `PATCH_LINE_LIMIT` lines, each with its colour. */
  shown: { text: string; kind: PatchLineKind }[];
  hidden: number;
  total: number;
  added: number;
  removed: number;
  openAtFirst: boolean;
}

function kindOf(line: string): PatchLineKind {
  if (line.startsWith("@@") || line.startsWith("+++") || line.startsWith("---")) return "meta";
  if (line.startsWith("+")) return "add";
  if (line.startsWith("-")) return "remove";
  return "plain";
}

export function patchLines(entry: Pick<PatchEntry, "diff" | "content">): PatchLines {
  const isDiff = typeof entry.diff === "string" && entry.diff !== "";
  const source = isDiff ? entry.diff : typeof entry.content === "string" ? entry.content : "";
  const lines = source.replace(/\r\n/g, "\n").split("\n");
  let added = 0;
  let removed = 0;
  if (isDiff) {
    for (const line of lines) {
      if (line.startsWith("+") && !line.startsWith("+++")) added++;
      else if (line.startsWith("-") && !line.startsWith("---")) removed++;
    }
  } else {
    added = lines.length;
  }
  const shown = lines
    .slice(0, PATCH_LINE_LIMIT)
    .map((line) => (isDiff ? { text: line, kind: kindOf(line) } : { text: "+ " + line, kind: "add" as const }));
  return {
    isDiff,
    shown,
    hidden: Math.max(0, lines.length - PATCH_LINE_LIMIT),
    total: lines.length,
    added,
    removed,
    openAtFirst: lines.length <= PATCH_OPEN_LINES,
  };
}
