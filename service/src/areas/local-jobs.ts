import type { LocalJob, LocalJobAcceptAnswer, LocalJobCancelAnswer, LocalJobDetail, LocalJobResult, LocalJobResultAnswer } from "@quorix/protocol";
import type { AppContext, Area } from "../context.ts";
import { invalid, notFound } from "../http/errors.ts";
import { optInt, optString, reqBool, type Body } from "../http/validate.ts";
import { acceptJob, finishJob, getJob, isFinalJob, listUserJobs, requestJobCancel, toJob, type JobRow } from "../store/local-jobs.ts";
import { parseJson } from "../util.ts";

function ownJob(ctx: AppContext, userId: string, id: string): JobRow {
  const row = getJob(ctx, id);
  if (!row || row.user_id !== userId) throw notFound();
  return row;
}

/** Ends a job with a result and wakes the runner waiting for it. */
function finishAndWake(ctx: AppContext, job: JobRow, result: LocalJobResult): JobRow {
  const done = finishJob(ctx, job, result);
  ctx.engine.notify(`job:${job.id}`);
  return done;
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
      return listUserJobs(ctx, req.user!.id, req.query.get("task_id"), req.query.get("status") === "all").map(toJob);
    });

    api.get("/local/jobs/:id", (req): LocalJobDetail => {
      const row = ownJob(ctx, req.user!.id, req.params.id!);
      return { ...toJob(row), result: parseJson(row.result, null) };
    });

    api.post("/local/jobs/:id/accept", (req): LocalJobAcceptAnswer => {
      const row = ownJob(ctx, req.user!.id, req.params.id!);
      if (row.status === "pending") {
        acceptJob(ctx, row.id);
        return { ok: true, duplicate: false, cancel_requested: false };
      }
      if (row.status === "accepted") return { ok: false, duplicate: true, cancel_requested: false };
      if (row.status === "cancel_requested" || row.status === "cancelled") return { ok: false, duplicate: false, cancel_requested: true };
      return { ok: false, duplicate: false, cancel_requested: false };
    });

    api.post("/local/jobs/:id/cancel", (req): LocalJobCancelAnswer => {
      const row = ownJob(ctx, req.user!.id, req.params.id!);
      if (row.status === "pending") {
        finishAndWake(ctx, row, { ok: false, status: "cancelled", error: "cancelled by user" });
        return { job_status: "cancelled" };
      }
      if (row.status === "accepted") {
        requestJobCancel(ctx, row.id);
        return { job_status: "cancel_requested" };
      }
      return { job_status: row.status };
    });

    api.post("/local/jobs/:id/result", (req): LocalJobResultAnswer => {
      const row = ownJob(ctx, req.user!.id, req.params.id!);
      const result = readResult(req.body);
      // A result posted again (the runner keeps unsent results and retries) is acknowledged, not applied twice.
      if (isFinalJob(row.status)) return { ok: true, duplicate: true, job_status: row.status };
      const done = finishAndWake(ctx, row, result);
      return { ok: true, duplicate: false, job_status: done.status };
    }, { bodyLimit: 2 << 20 });
  },
};
