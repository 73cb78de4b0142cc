import type { Task, TaskStatus } from "@quorix/protocol";
import type { AppContext } from "../context.ts";
import { notFound } from "../http/errors.ts";
import { isoNow } from "../util.ts";

export interface TaskRow {
  id: string;
  user_id: string;
  project_id: string | null;
  project_dir: string | null;
  project_name: string | null;
  title: string;
  prompt: string;
  status: TaskStatus;
  execution: "local" | "server";
  execution_os: "windows" | "macos" | "linux" | null;
  auto_exec: number;
  auto_resume: number;
  model: string | null;
  archived: number;
  last_error: string | null;
  failure_reason: string | null;
  engine_cursor: number;
  engine_state: string;
  created_at: string;
  updated_at: string;
  finished_at: string | null;
}

export const FINAL_STATUSES: readonly TaskStatus[] = ["done", "failed", "cancelled"];

export function isFinal(status: string): boolean {
  return (FINAL_STATUSES as readonly string[]).includes(status);
}

export function toTask(row: TaskRow): Task {
  return {
    id: row.id,
    title: row.title,
    status: row.status,
    created_at: row.created_at,
    updated_at: row.updated_at,
    project_id: row.project_id,
    project_dir: row.project_dir,
    project_name: row.project_name,
    archived: row.archived === 1,
    last_error: row.last_error,
    failure_reason: row.failure_reason,
    prompt: row.prompt,
    execution: row.execution,
    execution_os: row.execution_os,
    auto_exec: row.auto_exec === 1,
    auto_resume: row.auto_resume === 1,
    model: row.model,
  };
}

export function getTask(ctx: AppContext, id: string): TaskRow | null {
  return (ctx.db.prepare("SELECT * FROM tasks WHERE id = ?").get(id) as TaskRow | undefined) ?? null;
}

/** The user's task, or 404 (also for another user's task). */
export function ownTask(ctx: AppContext, userId: string, id: string): TaskRow {
  const row = ctx.db.prepare("SELECT * FROM tasks WHERE id = ? AND user_id = ?").get(id, userId) as TaskRow | undefined;
  if (!row) throw notFound();
  return row;
}

/** Deletes tasks with their events, messages, approvals and jobs; their runners stop. Returns the count. */
export function deleteTasks(ctx: AppContext, ids: string[]): number {
  if (ids.length === 0) return 0;
  for (const id of ids) ctx.engine.forget(id);
  const remove = ctx.db.prepare("DELETE FROM tasks WHERE id = ?");
  let count = 0;
  ctx.db.transaction(() => {
    for (const id of ids) count += remove.run(id).changes;
  })();
  return count;
}

export function setTaskStatus(ctx: AppContext, id: string, status: TaskStatus, extra: { last_error?: string | null; failure_reason?: string | null } = {}): void {
  const now = isoNow(ctx.now());
  ctx.db.prepare(`UPDATE tasks SET status = @status, updated_at = @now,
      finished_at = CASE WHEN @final THEN @now ELSE finished_at END,
      last_error = CASE WHEN @setError THEN @last_error ELSE last_error END,
      failure_reason = CASE WHEN @setReason THEN @failure_reason ELSE failure_reason END
    WHERE id = @id`).run({
    id, status, now, final: isFinal(status) ? 1 : 0,
    setError: "last_error" in extra ? 1 : 0, last_error: extra.last_error ?? null,
    setReason: "failure_reason" in extra ? 1 : 0, failure_reason: extra.failure_reason ?? null,
  });
}

export function addMessage(ctx: AppContext, taskId: string, role: "user" | "assistant" | "system", content: string): void {
  ctx.db.prepare("INSERT INTO task_messages (task_id, role, content, created_at) VALUES (?, ?, ?, ?)").run(taskId, role, content, isoNow(ctx.now()));
}

export function listMessages(ctx: AppContext, taskId: string): { role: "user" | "assistant" | "system"; content: string; created_at: string }[] {
  return ctx.db.prepare("SELECT role, content, created_at FROM task_messages WHERE task_id = ? ORDER BY id").all(taskId) as { role: "user" | "assistant" | "system"; content: string; created_at: string }[];
}
