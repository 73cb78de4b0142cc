/**
 * The project list as the last session saw it, so that a new start draws the workspace with the
 * current project at once instead of after the list's request; the request still runs and its
 * answer replaces this one. The saved list belongs to the session that read it: it is marked with
 * a fingerprint of that session's token, and a list saved under another token is never shown.
 */
import { readStorage, removeStorage, writeStorage } from "../../../lib/storage/storage.ts";
import { LAST_PROJECTS_KEY } from "../../../lib/storage/keys.ts";
import type { ProjectItem } from "./projects-store.ts";

/** A short digest of the token (FNV-1a, two passes), enough to tell one session from another. */
export function sessionFingerprint(token: string): string {
  let a = 0x811c9dc5;
  let b = 0x01000193;
  for (let i = 0; i < token.length; i++) {
    const code = token.charCodeAt(i);
    a = Math.imul(a ^ code, 0x01000193) >>> 0;
    b = Math.imul(b ^ code, 0x811c9dc5) >>> 0;
  }
  return a.toString(36) + b.toString(36);
}

const isText = (value: unknown): value is string => typeof value === "string";

function readable(value: unknown): value is ProjectItem {
  if (value === null || typeof value !== "object") return false;
  const item = value as Record<string, unknown>;
  return isText(item.id) && item.id !== "" && isText(item.name);
}

/** The list saved for the session of `token`, or null (none saved, another session's, or unreadable). */
export function loadLastProjects(token: string): ProjectItem[] | null {
  if (token === "") return null;
  try {
    const saved = JSON.parse(readStorage(LAST_PROJECTS_KEY) ?? "null") as { session?: unknown; projects?: unknown } | null;
    if (saved === null || saved.session !== sessionFingerprint(token) || !Array.isArray(saved.projects)) return null;
    return saved.projects.every(readable) ? (saved.projects as ProjectItem[]) : null;
  } catch {
    return null;
  }
}

export function saveLastProjects(token: string, projects: readonly ProjectItem[]): void {
  if (token === "") return;
  const kept = projects.map(({ id, name, project_dir, folder_path, created_at }) => ({ id, name, project_dir, folder_path, created_at }));
  writeStorage(LAST_PROJECTS_KEY, JSON.stringify({ session: sessionFingerprint(token), projects: kept }));
}

export function forgetLastProjects(): void {
  removeStorage(LAST_PROJECTS_KEY);
}
