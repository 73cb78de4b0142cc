import type { DevMail } from "@quorix/protocol";
import type { Area } from "../context.ts";
import { notFound } from "../http/errors.ts";
import type { Handler } from "../http/router.ts";
import { optString, reqString } from "../http/validate.ts";
import { PLAN_LIMITS } from "../commerce/limits.ts";
import { devMailbox } from "../store/mail.ts";
import { createJob, lastJobAction } from "../store/local-jobs.ts";
import { getTask } from "../store/tasks.ts";
import { forgetUsage } from "../store/usage.ts";
import { getUserByEmail, setPlan } from "../store/users.ts";

/**
 * Development helpers, present only with `--dev`, under "/dev/" (and the same under "/api/dev/").
 * They need no session: the service is loopback-only and these exist for demos and tests.
 */
export const devArea: Area = {
  name: "dev",
  register(ctx) {
    if (!ctx.options.dev) return;
    const add = (method: string, path: string, handler: Handler): void => {
      ctx.router.add(method, `/dev${path}`, handler, { auth: "none" });
      ctx.router.add(method, `/api/dev${path}`, handler, { auth: "none" });
    };

    /** Messages "sent" to an address, oldest first. */
    add("GET", "/mailbox", (req): DevMail[] => {
      const email = (req.query.get("email") ?? "").trim();
      return devMailbox(ctx, email);
    });

    /** Process figures for benchmarks: memory and the number of running task runners. */
    add("GET", "/stats", () => ({ memory: process.memoryUsage(), uptime_s: Math.round(process.uptime()) }));

    /** Forgets an account's token usage (all windows); paused tasks go on. */
    add("POST", "/usage/reset", (req) => {
      const user = getUserByEmail(ctx, reqString(req.body, "email").toLowerCase());
      if (!user) throw notFound();
      forgetUsage(ctx, user.id);
      ctx.engine.notify(`limits:${user.id}`);
      return { ok: true };
    });

    /** Changes an account's plan. */
    add("POST", "/plan", (req) => {
      const user = getUserByEmail(ctx, reqString(req.body, "email").toLowerCase());
      if (!user) throw notFound();
      const plan = optString(req.body, "plan_code") ?? "free";
      if (!(plan in PLAN_LIMITS)) throw notFound("unknown_plan");
      setPlan(ctx, user.id, plan);
      ctx.engine.notify(`limits:${user.id}`);
      return { ok: true, plan_code: plan };
    });

    /**
     * Queues `count` "run_command" jobs of `cmd` (words) for a task, beside whatever its script
     * does, so a benchmark can measure how many jobs a client's runner takes per tick.
     */
    add("POST", "/local-jobs", (req) => {
      const task = getTask(ctx, reqString(req.body, "task_id"));
      if (!task) throw notFound();
      const body = req.body as { count?: unknown; cmd?: unknown };
      const count = typeof body.count === "number" && Number.isInteger(body.count) ? Math.min(Math.max(body.count, 1), 1000) : 1;
      const cmd = Array.isArray(body.cmd) && body.cmd.every((w) => typeof w === "string") ? (body.cmd as string[]) : ["true"];
      const first = lastJobAction(ctx, task.id) + 10_000;
      const ids = ctx.db.transaction(() =>
        Array.from({ length: count }, (_, i) => createJob(ctx, { taskId: task.id, userId: task.user_id, actionIndex: first + i, type: "run_command", payload: { cmd } }).id),
      )();
      return { ok: true, job_ids: ids };
    });
  },
};
