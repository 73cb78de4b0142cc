import type { LocalJob, LocalJobAcceptAnswer, LocalJobCancelAnswer, LocalJobDetail, LocalJobResult, LocalJobResultAnswer, LocalJobStatus } from "@quorix/protocol";
import type { AppContext, Area } from "../context.ts";
import { invalid, notFound } from "../http/errors.ts";
import { optInt, optString, reqBool, type Body } from "../http/validate.ts";
import { isoNow, newId, parseJson } from "../util.ts";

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

export function getJob(ctx: AppContext, id: string): JobRow | null {
  return (ctx.db.prepare("SELECT * FROM local_jobs WHERE id = ?").get(id) as JobRow | undefined) ?? null;
}

export function jobForAction(ctx: AppContext, taskId: string, actionIndex: number): JobRow | null {
  return (ctx.db.prepare("SELECT * FROM local_jobs WHERE task_id = ? AND action_index = ?").get(taskId, actionIndex) as JobRow | undefined) ?? null;
}

export function createJob(ctx: AppContext, fields: { taskId: string; userId: string; actionIndex: number; type: LocalJob["type"]; payload: LocalJob["payload"] }): JobRow {
  const id = newId("job");
  ctx.db.prepare(`INSERT INTO local_jobs (id, task_id, user_id, action_index, type, status, payload, created_at)
    VALUES (?, ?, ?, ?, ?, 'pending', ?, ?)`).run(id, fields.taskId, fields.userId, fields.actionIndex, fields.type, JSON.stringify(fields.payload), isoNow(ctx.now()));
  return getJob(ctx, id)!;
}

/** Ends a job with a result; the engine waiting for it is woken. */
export function finishJob(ctx: AppContext, job: JobRow, result: LocalJobResult): JobRow {
  const status: LocalJobStatus = result.status === "cancelled" ? "cancelled" : result.ok ? "done" : "failed";
  ctx.db.prepare("UPDATE local_jobs SET status = ?, result = ?, finished_at = ? WHERE id = ?").run(status, JSON.stringify(result), isoNow(ctx.now()), job.id);
  ctx.engine.notify(`job:${job.id}`);
  return getJob(ctx, job.id)!;
}

/**
 * True when the person refused to let the command run. Clients say exactly "command not
 * approved"; older ones reported "requires approval: " and the command, which also meant that
 * nothing ran.
 */
export function isRefusedCommand(result: LocalJobResult): boolean {
  if (result.ok) return false;
  const error = (result.error ?? "").trim();
  return error === "command not approved" || error.startsWith("requires approval");
}

/** On a cancelled task: pending jobs are cancelled, accepted ones asked to cancel. */
export function cancelTaskJobs(ctx: AppContext, taskId: string): void {
  const now = isoNow(ctx.now());
  ctx.db.prepare(`UPDATE local_jobs SET status = 'cancelled', finished_at = ?, result = '{"ok":false,"status":"cancelled","error":"task cancelled"}'
    WHERE task_id = ? AND status = 'pending'`).run(now, taskId);
  ctx.db.prepare("UPDATE local_jobs SET status = 'cancel_requested' WHERE task_id = ? AND status = 'accepted'").run(taskId);
}

function ownJob(ctx: AppContext, userId: string, id: string): JobRow {
  const row = getJob(ctx, id);
  if (!row || row.user_id !== userId) throw notFound();
  return row;
}

const TEXT_LIMIT = 200_000;

/** Validates a posted result; unknown fields are dropped. */
function readResult(body: Body): LocalJobResult {
  const result: LocalJobResult = { ok: reqBool(body, "ok") };
  const error = optString(body, "error", { trim: false, max: TEXT_LIMIT });
  const status = optString(body, "status", { max: 64 });
  const stdout = optString(body, "stdout", { trim: false, max: TEXT_LIMIT });
  const stderr = optString(body, "stderr", { trim: false, max: TEXT_LIMIT });
  if (error !== undefined) result.error = error;
  if (status !== undefined) result.status = status;
  if (stdout !== undefined) result.stdout = stdout;
  if (stderr !== undefined) result.stderr = stderr;
  if (body.exit_code !== undefined) result.exit_code = body.exit_code === null ? null : optInt(body, "exit_code", -(2 ** 31), 2 ** 32)!;
  if (body.shell !== undefined) {
    if (body.shell !== "cmd" && body.shell !== "sh") throw invalid("shell", "must be one of cmd, sh");
    result.shell = body.shell;
  }
  if (body.files !== undefined && body.files !== null) {
    if (!Array.isArray(body.files)) throw invalid("files", "must be a list");
    result.files = body.files.slice(0, 1000).map((item: unknown, index: number) => {
      if (!item || typeof item !== "object" || Array.isArray(item)) throw invalid(`files[${index}]`, "must be an object");
      const entry = item as Body;
      if (typeof entry.path !== "string") throw invalid(`files[${index}].path`, "must be a string");
      if (typeof entry.ok !== "boolean") throw invalid(`files[${index}].ok`, "must be a boolean");
      return { path: entry.path.slice(0, 4096), ok: entry.ok, error: typeof entry.error === "string" ? entry.error.slice(0, 4096) : "" };
    });
  }
  return result;
}

export const localJobsArea: Area = {
  name: "local-jobs",
  register(ctx) {
    const { api } = ctx.router;

    /** Open jobs (pending, accepted, cancel_requested) of the user, optionally of one task, oldest first. */
    api.get("/local/jobs", (req): LocalJob[] => {
      const taskId = req.query.get("task_id");
      const all = req.query.get("status") === "all";
      const filter = all ? "" : "AND status IN ('pending', 'accepted', 'cancel_requested')";
      const rows = taskId
        ? ctx.db.prepare(`SELECT * FROM local_jobs WHERE user_id = ? AND task_id = ? ${filter} ORDER BY created_at, rowid`).all(req.user!.id, taskId)
        : ctx.db.prepare(`SELECT * FROM local_jobs WHERE user_id = ? ${filter} ORDER BY created_at, rowid`).all(req.user!.id);
      return (rows as JobRow[]).map(toJob);
    });

    api.get("/local/jobs/:id", (req): LocalJobDetail => {
      const row = ownJob(ctx, req.user!.id, req.params.id!);
      return { ...toJob(row), result: parseJson(row.result, null) };
    });

    api.post("/local/jobs/:id/accept", (req): LocalJobAcceptAnswer => {
      const row = ownJob(ctx, req.user!.id, req.params.id!);
      if (row.status === "pending") {
        ctx.db.prepare("UPDATE local_jobs SET status = 'accepted', accepted_at = ? WHERE id = ? AND status = 'pending'").run(isoNow(ctx.now()), row.id);
        return { ok: true, duplicate: false, cancel_requested: false };
      }
      if (row.status === "accepted") return { ok: false, duplicate: true, cancel_requested: false };
      if (row.status === "cancel_requested" || row.status === "cancelled") return { ok: false, duplicate: false, cancel_requested: true };
      return { ok: false, duplicate: false, cancel_requested: false };
    });

    api.post("/local/jobs/:id/cancel", (req): LocalJobCancelAnswer => {
      const row = ownJob(ctx, req.user!.id, req.params.id!);
      if (row.status === "pending") {
        finishJob(ctx, row, { ok: false, status: "cancelled", error: "cancelled by user" });
        return { job_status: "cancelled" };
      }
      if (row.status === "accepted") {
        ctx.db.prepare("UPDATE local_jobs SET status = 'cancel_requested' WHERE id = ?").run(row.id);
        return { job_status: "cancel_requested" };
      }
      return { job_status: row.status };
    });

    api.post("/local/jobs/:id/result", (req): LocalJobResultAnswer => {
      const row = ownJob(ctx, req.user!.id, req.params.id!);
      const result = readResult(req.body);
      // A result posted again (the runner keeps unsent results and retries) is acknowledged, not applied twice.
      if (isFinalJob(row.status)) return { ok: true, duplicate: true, job_status: row.status };
      const done = finishJob(ctx, row, result);
      return { ok: true, duplicate: false, job_status: done.status };
    }, { bodyLimit: 2 << 20 });
  },
};
