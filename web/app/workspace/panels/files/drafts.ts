/**
 * Unsaved text kept in the page's storage while it is typed, so it outlives what the panel's
 * questions cannot catch: a window closed by the desktop, a crash, a reload. The next opening of
 * the project brings each draft back into its tab, marked unsaved and tied to the file's hash it
 * was typed over, so saving it over a file changed since still asks first.
 */
import { readStorageList, removeStorage, writeStorage } from "../../../../lib/storage/storage.ts";
import { EDITOR_DRAFTS_PREFIX } from "../../../../lib/storage/keys.ts";
import type { LineEnd } from "./text-format.ts";

export interface Draft {
  path: string;
  text: string;
  /** The hash of the file the text was typed over; null for a file not on disk. */
  sha256: string | null;
  eol: LineEnd;
  bom: boolean;
}

/** Largest draft kept, and most kept per project: storage holds a few megabytes per page. */
export const MAX_DRAFT_CHARS = 512 * 1024;
export const MAX_PROJECT_DRAFT_CHARS = 2 * 1024 * 1024;

function isDraft(value: unknown): value is Draft {
  if (value === null || typeof value !== "object") return false;
  const v = value as Record<string, unknown>;
  return typeof v.path === "string" && typeof v.text === "string" && (v.sha256 === null || typeof v.sha256 === "string") && (v.eol === "\n" || v.eol === "\r\n") && typeof v.bom === "boolean";
}

export function readDrafts(projectId: string): Draft[] {
  return projectId ? readStorageList(EDITOR_DRAFTS_PREFIX + projectId).filter(isDraft) : [];
}

/** Keeps the drafts that fit, the first ones first; none removes the key. */
export function writeDrafts(projectId: string, drafts: readonly Draft[]): void {
  if (!projectId) return;
  const kept: Draft[] = [];
  let total = 0;
  for (const draft of drafts) {
    if (draft.text.length > MAX_DRAFT_CHARS || total + draft.text.length > MAX_PROJECT_DRAFT_CHARS) continue;
    total += draft.text.length;
    kept.push(draft);
  }
  if (kept.length === 0) removeStorage(EDITOR_DRAFTS_PREFIX + projectId);
  else writeStorage(EDITOR_DRAFTS_PREFIX + projectId, JSON.stringify(kept));
}
