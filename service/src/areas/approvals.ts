import type { Approval, ApprovalFile, ApprovalStatus } from "@quorix/protocol";
import type { AppContext, Area } from "../context.ts";
import { conflict, notFound } from "../http/errors.ts";
import { reqEnum } from "../http/validate.ts";
import { isoNow, newId, parseJson } from "../util.ts";

export interface ApprovalRow {
  id: string;
  task_id: string;
  user_id: string;
  action_index: number;
  reason: string;
  agent: string;
  status: ApprovalStatus;
  payload: string;
  created_at: string;
  decided_at: string | null;
}

export function toApproval(row: ApprovalRow): Approval {
  return {
    id: row.id,
    task_id: row.task_id,
    reason: row.reason,
    agent: row.agent,
    status: row.status,
    payload: parseJson<{ files: ApprovalFile[] }>(row.payload, { files: [] }),
    created_at: row.created_at,
  };
}

export function approvalForAction(ctx: AppContext, taskId: string, actionIndex: number): ApprovalRow | null {
  return (ctx.db.prepare("SELECT * FROM approvals WHERE task_id = ? AND action_index = ?").get(taskId, actionIndex) as ApprovalRow | undefined) ?? null;
}

export function getApproval(ctx: AppContext, id: string): ApprovalRow | null {
  return (ctx.db.prepare("SELECT * FROM approvals WHERE id = ?").get(id) as ApprovalRow | undefined) ?? null;
}

export function createApproval(ctx: AppContext, fields: { taskId: string; userId: string; actionIndex: number; reason: string; agent: string; files: ApprovalFile[] }): ApprovalRow {
  const id = newId("apr");
  ctx.db.prepare(`INSERT INTO approvals (id, task_id, user_id, action_index, reason, agent, status, payload, created_at)
    VALUES (?, ?, ?, ?, ?, ?, 'pending', ?, ?)`).run(id, fields.taskId, fields.userId, fields.actionIndex, fields.reason, fields.agent, JSON.stringify({ files: fields.files }), isoNow(ctx.now()));
  return getApproval(ctx, id)!;
}

/** Pending approvals of a task become "expired" (the task ended or was cancelled). */
export function expireApprovals(ctx: AppContext, taskId: string): void {
  ctx.db.prepare("UPDATE approvals SET status = 'expired', decided_at = ? WHERE task_id = ? AND status = 'pending'").run(isoNow(ctx.now()), taskId);
}

export const approvalsArea: Area = {
  name: "approvals",
  register(ctx) {
    const { api } = ctx.router;

    /** Pending approvals of the user, optionally of one task, oldest first. */
    api.get("/approvals", (req): Approval[] => {
      const taskId = req.query.get("task_id");
      const rows = taskId
        ? ctx.db.prepare("SELECT * FROM approvals WHERE user_id = ? AND task_id = ? AND status = 'pending' ORDER BY created_at, rowid").all(req.user!.id, taskId)
        : ctx.db.prepare("SELECT * FROM approvals WHERE user_id = ? AND status = 'pending' ORDER BY created_at, rowid").all(req.user!.id);
      return (rows as ApprovalRow[]).map(toApproval);
    });

    api.post("/approvals/:id/decide", (req) => {
      const decision = reqEnum(req.body, "decision", ["approved", "rejected"] as const);
      const row = getApproval(ctx, req.params.id!);
      if (!row || row.user_id !== req.user!.id) throw notFound();
      if (row.status !== "pending") throw conflict(row.status === "expired" ? "approval_expired" : "already_decided");
      ctx.db.prepare("UPDATE approvals SET status = ?, decided_at = ? WHERE id = ?").run(decision, isoNow(ctx.now()), row.id);
      ctx.engine.notify(`approval:${row.id}`);
      return toApproval({ ...row, status: decision });
    });
  },
};
