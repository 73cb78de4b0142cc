/**
 * The list of changes applied from the chat in one project, newest first, kept in UI storage so
 * the applied-changes panel can show each one with its diff and take it back later. A change
 * whose texts are too large to keep is listed without them (and cannot be undone from the list);
 * the oldest entries give way to new ones, so storage never fills up with old texts. Each entry
 * also names the code block it came from, so the block shows its applied state and its undo again
 * after the page is reloaded.
 */
import { signal } from "@preact/signals";
import { readStorage, writeStorage } from "../../../lib/storage/storage.ts";
import { APPLIED_LOG_PREFIX } from "../../../lib/storage/keys.ts";
import type { AppliedChange } from "./apply-change.ts";
import type { ReviewFormat } from "./review-files.ts";

/** Removed with the person's other stored chat state at sign-out. */
const MAX_ENTRIES = 40;
/** Texts longer than this (both sides together) are not kept. */
const MAX_KEPT_CHARS = 400_000;

export interface AppliedEntry {
  id: string;
  path: string;
  at: number;
  taskId: string;
  /** The change itself; null when its texts were too large to keep. */
  change: AppliedChange | null;
  /** Set once the change was taken back. */
  undone?: boolean;
  /** The fingerprint of the code block the change was applied from (see `codeFingerprint`). */
  source?: string;
}

/** Bumped on every write, so an open list reads the log again. */
export const appliedLogVersion = signal(0);

const keyOf = (projectKey: string) => APPLIED_LOG_PREFIX + projectKey;

function isFormat(value: unknown): value is ReviewFormat {
  const v = value as ReviewFormat | null;
  return v !== null && typeof v === "object" && (v.eol === "\n" || v.eol === "\r\n") && typeof v.bom === "boolean";
}

function isSide(value: unknown): value is { text: string; format: ReviewFormat } {
  const v = value as { text?: unknown; format?: unknown } | null;
  return v !== null && typeof v === "object" && typeof v.text === "string" && isFormat(v.format);
}

function isChange(value: unknown): value is AppliedChange {
  const v = value as Partial<AppliedChange> | null;
  return (
    v !== null &&
    typeof v === "object" &&
    typeof v.path === "string" &&
    typeof v.sha256 === "string" &&
    typeof v.at === "number" &&
    (v.before === null || isSide(v.before)) &&
    isSide(v.after)
  );
}

function isEntry(value: unknown): value is AppliedEntry {
  const v = value as Partial<AppliedEntry> | null;
  return (
    v !== null &&
    typeof v === "object" &&
    typeof v.id === "string" &&
    typeof v.path === "string" &&
    typeof v.at === "number" &&
    typeof v.taskId === "string" &&
    (v.change === null || isChange(v.change)) &&
    (v.source === undefined || typeof v.source === "string")
  );
}

/**
 * The last log read, per project, with the stored text it came from: every code block on screen
 * looks its own entry up, and the stored texts can be large, so the log is parsed again only when
 * what is stored differs (a write here, another window, or the sign-out that removes it).
 */
const parsed = new Map<string, { raw: string | null; entries: AppliedEntry[] }>();

/** The project's applied changes, newest first; anything unreadable is left out. */
export function readAppliedLog(projectKey: string): AppliedEntry[] {
  const raw = readStorage(keyOf(projectKey));
  const known = parsed.get(projectKey);
  if (known && known.raw === raw) return known.entries;
  let entries: AppliedEntry[] = [];
  try {
    const list: unknown = raw === null ? [] : JSON.parse(raw);
    if (Array.isArray(list)) entries = list.filter(isEntry);
  } catch {
    // An unreadable record reads as an empty one.
  }
  parsed.set(projectKey, { raw, entries });
  return entries;
}

function store(projectKey: string, entries: AppliedEntry[]) {
  writeStorage(keyOf(projectKey), JSON.stringify(entries.slice(0, MAX_ENTRIES)));
  appliedLogVersion.value++;
}

/**
 * A short fingerprint of a code block's text (53-bit, two multiplicative hashes mixed), to find
 * the block's entry again without keeping the code twice.
 */
export function codeFingerprint(code: string): string {
  let h1 = 0xdeadbeef;
  let h2 = 0x41c6ce57;
  for (let i = 0; i < code.length; i++) {
    const c = code.charCodeAt(i);
    h1 = Math.imul(h1 ^ c, 2654435761);
    h2 = Math.imul(h2 ^ c, 1597334677);
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  return (4294967296 * (2097151 & h2) + (h1 >>> 0)).toString(36) + "." + code.length.toString(36);
}

/**
 * The newest change applied from a code block with exactly this code in the task, if any. The
 * fingerprint ends with the code's length, so the code is hashed only when an entry of the task
 * has that length: most blocks on screen were never applied and cost nothing here.
 */
export function findAppliedFrom(projectKey: string, taskId: string, code: string): AppliedEntry | null {
  const length = "." + code.length.toString(36);
  const candidates = readAppliedLog(projectKey).filter((entry) => entry.taskId === taskId && entry.source?.endsWith(length));
  if (candidates.length === 0) return null;
  const source = codeFingerprint(code);
  return candidates.find((entry) => entry.source === source) ?? null;
}

/** Adds a written change to the front of the project's list; `source` names the code block it came from. */
export function recordApplied(projectKey: string, change: AppliedChange, taskId: string, source?: string): AppliedEntry {
  const size = change.after.text.length + (change.before?.text.length ?? 0);
  const entry: AppliedEntry = {
    id: change.at.toString(36) + "-" + change.sha256.slice(0, 8),
    path: change.path,
    at: change.at,
    taskId,
    change: size <= MAX_KEPT_CHARS ? change : null,
    ...(source === undefined ? {} : { source }),
  };
  store(projectKey, [entry, ...readAppliedLog(projectKey)]);
  return entry;
}

/** Marks an entry as taken back. */
export function markUndone(projectKey: string, id: string): void {
  store(
    projectKey,
    readAppliedLog(projectKey).map((entry) => (entry.id === id ? { ...entry, undone: true } : entry)),
  );
}

/** Marks the entry of `change` (undone from its message) as taken back. */
export function markUndoneByChange(projectKey: string, change: AppliedChange): void {
  const entry = readAppliedLog(projectKey).find((item) => item.at === change.at && item.path === change.path && item.change?.sha256 === change.sha256);
  if (entry) markUndone(projectKey, entry.id);
}
