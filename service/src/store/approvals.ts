import type { Approval, ApprovalFile, ApprovalStatus } from "@quorix/protocol";
import { isoNow, newId, parseJson } from "../util.ts";
import type { StoreContext } from "./store-context.ts";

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

export function approvalForAction(ctx: StoreContext, taskId: string, actionIndex: number): ApprovalRow | null {
  return (ctx.db.prepare("SELECT * FROM approvals WHERE task_id = ? AND action_index = ?").get(taskId, actionIndex) as ApprovalRow | undefined) ?? null;
}

export function getApproval(ctx: StoreContext, id: string): ApprovalRow | null {
  return (ctx.db.prepare("SELECT * FROM approvals WHERE id = ?").get(id) as ApprovalRow | undefined) ?? null;
}

/** Pending approvals of the user, optionally of one task, oldest first. */
export function pendingApprovals(ctx: StoreContext, userId: string, taskId: string | null): ApprovalRow[] {
  const rows = taskId
    ? ctx.db.prepare("SELECT * FROM approvals WHERE user_id = ? AND task_id = ? AND status = 'pending' ORDER BY created_at, rowid").all(userId, taskId)
    : ctx.db.prepare("SELECT * FROM approvals WHERE user_id = ? AND status = 'pending' ORDER BY created_at, rowid").all(userId);
  return rows as ApprovalRow[];
}

export function createApproval(ctx: StoreContext, fields: { taskId: string; userId: string; actionIndex: number; reason: string; agent: string; files: ApprovalFile[] }): ApprovalRow {
  const id = newId("apr");
  ctx.db.prepare(`INSERT INTO approvals (id, task_id, user_id, action_index, reason, agent, status, payload, created_at)
    VALUES (?, ?, ?, ?, ?, ?, 'pending', ?, ?)`).run(id, fields.taskId, fields.userId, fields.actionIndex, fields.reason, fields.agent, JSON.stringify({ files: fields.files }), isoNow(ctx.now()));
  return getApproval(ctx, id)!;
}

export function decideApproval(ctx: StoreContext, id: string, decision: "approved" | "rejected"): void {
  ctx.db.prepare("UPDATE approvals SET status = ?, decided_at = ? WHERE id = ?").run(decision, isoNow(ctx.now()), id);
}

/** Pending approvals of a task become "expired" (the task ended or was cancelled). */
export function expireApprovals(ctx: StoreContext, taskId: string): void {
  ctx.db.prepare("UPDATE approvals SET status = 'expired', decided_at = ? WHERE task_id = ? AND status = 'pending'").run(isoNow(ctx.now()), taskId);
}
