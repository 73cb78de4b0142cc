import type { LocalJob, LocalJobResult, LocalJobStatus } from "@quorix/protocol";
import { isoNow, newId, parseJson } from "../util.ts";
import type { StoreContext } from "./store-context.ts";

export interface JobRow {
  id: string;
  task_id: string;
  user_id: string;
  action_index: number;
  type: LocalJob["type"];
  status: LocalJobStatus;
  payload: string;
  result: string | null;
  created_at: string;
  accepted_at: string | null;
  finished_at: string | null;
}

export const FINAL_JOB_STATUSES: readonly LocalJobStatus[] = ["done", "failed", "cancelled"];
export const isFinalJob = (status: string): boolean => (FINAL_JOB_STATUSES as readonly string[]).includes(status);

export function toJob(row: JobRow): LocalJob {
  return { id: row.id, task_id: row.task_id, type: row.type, status: row.status, created_at: row.created_at, payload: parseJson(row.payload, { files: [] }) };
}

export function getJob(ctx: StoreContext, id: string): JobRow | null {
  return (ctx.db.prepare("SELECT * FROM local_jobs WHERE id = ?").get(id) as JobRow | undefined) ?? null;
}

export function jobForAction(ctx: StoreContext, taskId: string, actionIndex: number): JobRow | null {
  return (ctx.db.prepare("SELECT * FROM local_jobs WHERE task_id = ? AND action_index = ?").get(taskId, actionIndex) as JobRow | undefined) ?? null;
}

/** The user's jobs, optionally of one task, oldest first: only open ones (pending, accepted, cancel_requested) unless `all`. */
export function listUserJobs(ctx: StoreContext, userId: string, taskId: string | null, all: boolean): JobRow[] {
  const filter = all ? "" : "AND status IN ('pending', 'accepted', 'cancel_requested')";
  const rows = taskId
    ? ctx.db.prepare(`SELECT * FROM local_jobs WHERE user_id = ? AND task_id = ? ${filter} ORDER BY created_at, rowid`).all(userId, taskId)
    : ctx.db.prepare(`SELECT * FROM local_jobs WHERE user_id = ? ${filter} ORDER BY created_at, rowid`).all(userId);
  return rows as JobRow[];
}

export function createJob(ctx: StoreContext, fields: { taskId: string; userId: string; actionIndex: number; type: LocalJob["type"]; payload: LocalJob["payload"] }): JobRow {
  const id = newId("job");
  ctx.db.prepare(`INSERT INTO local_jobs (id, task_id, user_id, action_index, type, status, payload, created_at)
    VALUES (?, ?, ?, ?, ?, 'pending', ?, ?)`).run(id, fields.taskId, fields.userId, fields.actionIndex, fields.type, JSON.stringify(fields.payload), isoNow(ctx.now()));
  return getJob(ctx, id)!;
}

/** The highest action number the task's jobs use (0 without jobs). */
export function lastJobAction(ctx: StoreContext, taskId: string): number {
  return (ctx.db.prepare("SELECT COALESCE(MAX(action_index), 0) AS n FROM local_jobs WHERE task_id = ?").get(taskId) as { n: number }).n;
}

/** A pending job becomes accepted; false when it was no longer pending. */
export function acceptJob(ctx: StoreContext, id: string): boolean {
  return ctx.db.prepare("UPDATE local_jobs SET status = 'accepted', accepted_at = ? WHERE id = ? AND status = 'pending'").run(isoNow(ctx.now()), id).changes > 0;
}

export function requestJobCancel(ctx: StoreContext, id: string): void {
  ctx.db.prepare("UPDATE local_jobs SET status = 'cancel_requested' WHERE id = ?").run(id);
}

/** Ends a job with a result. Whoever waits for the job must be woken by the caller. */
export function finishJob(ctx: StoreContext, job: JobRow, result: LocalJobResult): JobRow {
  const status: LocalJobStatus = result.status === "cancelled" ? "cancelled" : result.ok ? "done" : "failed";
  ctx.db.prepare("UPDATE local_jobs SET status = ?, result = ?, finished_at = ? WHERE id = ?").run(status, JSON.stringify(result), isoNow(ctx.now()), job.id);
  return getJob(ctx, job.id)!;
}

/** On a cancelled task: pending jobs are cancelled, accepted ones asked to cancel. */
export function cancelTaskJobs(ctx: StoreContext, taskId: string): void {
  const now = isoNow(ctx.now());
  ctx.db.prepare(`UPDATE local_jobs SET status = 'cancelled', finished_at = ?, result = '{"ok":false,"status":"cancelled","error":"task cancelled"}'
    WHERE task_id = ? AND status = 'pending'`).run(now, taskId);
  ctx.db.prepare("UPDATE local_jobs SET status = 'cancel_requested' WHERE task_id = ? AND status = 'accepted'").run(taskId);
}
