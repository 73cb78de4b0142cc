/**
 * Files of an approval the person left unticked. The approval itself goes to the service as
 * approved (it knows no file list), so the desktop's job runner holds back these files when the
 * write jobs of the task arrive and reports them as rejected by the person. Kept in session
 * storage per task, so a reload between the approval and its jobs does not lose the choice.
 */
import { readSession, removeSession, writeSession } from "../../../lib/storage/storage.ts";
import { LEFT_OUT_FILES_PREFIX } from "../../../lib/storage/keys.ts";

const keyOf = (taskId: string) => LEFT_OUT_FILES_PREFIX + taskId;

/** A path as jobs and approvals both may spell it: no leading "/" and "/" between folders. */
export function samePath(path: string): string {
  return path.replace(/\\/g, "/").replace(/^\/+/, "");
}

function read(taskId: string): Record<string, string[]> {
  try {
    const parsed: unknown = JSON.parse(readSession(keyOf(taskId)) ?? "{}");
    if (parsed === null || typeof parsed !== "object" || Array.isArray(parsed)) return {};
    const out: Record<string, string[]> = {};
    for (const [approval, paths] of Object.entries(parsed)) {
      if (Array.isArray(paths)) out[approval] = paths.filter((p): p is string => typeof p === "string");
    }
    return out;
  } catch {
    return {};
  }
}

function write(taskId: string, record: Record<string, string[]>) {
  const kept = Object.fromEntries(Object.entries(record).filter(([, paths]) => paths.length > 0));
  if (Object.keys(kept).length === 0) removeSession(keyOf(taskId));
  else writeSession(keyOf(taskId), JSON.stringify(kept));
}

/** Sets which files of approval `approvalId` of task `taskId` are left out (none: all are written). */
export function setLeftOutFiles(taskId: string, approvalId: string, paths: readonly string[]): void {
  if (!taskId) return;
  write(taskId, { ...read(taskId), [approvalId]: paths.map(samePath) });
}

/** The files of `taskId` the person left out, over all its approvals. */
export function leftOutFiles(taskId: string): ReadonlySet<string> {
  return new Set(Object.values(read(taskId)).flat());
}

/** Forgets `paths` once a write job held them back, so a later approval may write them. */
export function forgetLeftOutFiles(taskId: string, paths: readonly string[]): void {
  const gone = new Set(paths.map(samePath));
  const record = read(taskId);
  for (const approval of Object.keys(record)) record[approval] = record[approval]!.filter((p) => !gone.has(p));
  write(taskId, record);
}
