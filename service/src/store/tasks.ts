import type { Task, TaskStatus } from "@quorix/protocol";
import { isoNow, newId } from "../util.ts";
import type { StoreContext } from "./store-context.ts";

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
  /** The catalogue agent the person chose for the task's work; null when the service picks. */
  agent: string | null;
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
    agent: row.agent,
  };
}

export function getTask(ctx: StoreContext, id: string): TaskRow | null {
  return (ctx.db.prepare("SELECT * FROM tasks WHERE id = ?").get(id) as TaskRow | undefined) ?? null;
}

/** The user's task, or null also for another user's task, so a caller cannot tell the two apart. */
export function findUserTask(ctx: StoreContext, userId: string, id: string): TaskRow | null {
  return (ctx.db.prepare("SELECT * FROM tasks WHERE id = ? AND user_id = ?").get(id, userId) as TaskRow | undefined) ?? null;
}

export interface TaskQuery {
  archived: boolean;
  /** Text to find in titles and prompts ("" for all). */
  search: string;
  projectId: string | null;
}

function escapeLike(text: string): string {
  return text.replace(/[\\%_]/g, (ch) => `\\${ch}`);
}

/** The user's tasks, newest first, at most 1000. */
export function listUserTasks(ctx: StoreContext, userId: string, query: TaskQuery): TaskRow[] {
  const where = ["user_id = @user", "archived = @archived"];
  if (query.search) where.push("(title LIKE @q ESCAPE '\\' OR prompt LIKE @q ESCAPE '\\')");
  if (query.projectId) where.push("project_id = @project");
  return ctx.db.prepare(`SELECT * FROM tasks WHERE ${where.join(" AND ")} ORDER BY created_at DESC, rowid DESC LIMIT 1000`)
    .all({ user: userId, archived: query.archived ? 1 : 0, q: `%${escapeLike(query.search)}%`, project: query.projectId }) as TaskRow[];
}

/** Ids of the tasks a stopped service left unfinished, oldest first. */
export function unfinishedTaskIds(ctx: StoreContext): string[] {
  const rows = ctx.db.prepare("SELECT id FROM tasks WHERE status IN ('queued', 'scheduled', 'running', 'paused_limit') ORDER BY created_at").all() as { id: string }[];
  return rows.map((row) => row.id);
}

export function countPausedByLimits(ctx: StoreContext, userId: string): number {
  return (ctx.db.prepare("SELECT COUNT(*) AS n FROM tasks WHERE user_id = ? AND status = 'paused_limit'").get(userId) as { n: number }).n;
}

export interface NewTask {
  userId: string;
  projectId: string | null;
  projectDir: string | null;
  projectName: string | null;
  title: string;
  prompt: string;
  execution: "local" | "server";
  executionOs: TaskRow["execution_os"];
  autoExec: boolean;
  autoResume: boolean;
  model: string | null;
  /** Left out, the service picks the agents itself. */
  agent?: string | null;
}

/** Records a queued task with the prompt as its first message; the caller starts its runner. */
export function insertTask(ctx: StoreContext, task: NewTask): string {
  const id = newId("tsk");
  const now = isoNow(ctx.now());
  ctx.db.transaction(() => {
    ctx.db.prepare(`INSERT INTO tasks (id, user_id, project_id, project_dir, project_name, title, prompt, status, execution, execution_os,
        auto_exec, auto_resume, model, agent, archived, created_at, updated_at)
      VALUES (?, ?, ?, ?, ?, ?, ?, 'queued', ?, ?, ?, ?, ?, ?, 0, ?, ?)`).run(
      id, task.userId, task.projectId, task.projectDir, task.projectName, task.title, task.prompt, task.execution, task.executionOs,
      task.autoExec ? 1 : 0, task.autoResume ? 1 : 0, task.model, task.agent ?? null, now, now,
    );
    addMessage(ctx, id, "user", task.prompt);
  })();
  return id;
}

export function renameTask(ctx: StoreContext, id: string, title: string): void {
  ctx.db.prepare("UPDATE tasks SET title = ?, updated_at = ? WHERE id = ?").run(title, isoNow(ctx.now()), id);
}

export function setTaskArchived(ctx: StoreContext, id: string, archived: boolean): void {
  ctx.db.prepare("UPDATE tasks SET archived = ?, updated_at = ? WHERE id = ?").run(archived ? 1 : 0, isoNow(ctx.now()), id);
}

/** Deletes tasks with their events, messages, approvals and jobs (the schema cascades). Returns the count. */
export function deleteTasks(ctx: StoreContext, ids: string[]): number {
  if (ids.length === 0) return 0;
  const remove = ctx.db.prepare("DELETE FROM tasks WHERE id = ?");
  let count = 0;
  ctx.db.transaction(() => {
    for (const id of ids) count += remove.run(id).changes;
  })();
  return count;
}

export function setTaskStatus(ctx: StoreContext, id: string, status: TaskStatus, extra: { last_error?: string | null; failure_reason?: string | null } = {}): void {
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

/** Saves a runner's memory (kept as JSON text) and, when given, its position in the script. */
export function saveEngineState(ctx: StoreContext, id: string, state: unknown, cursor?: number): void {
  if (cursor === undefined) ctx.db.prepare("UPDATE tasks SET engine_state = ? WHERE id = ?").run(JSON.stringify(state), id);
  else ctx.db.prepare("UPDATE tasks SET engine_cursor = ?, engine_state = ? WHERE id = ?").run(cursor, JSON.stringify(state), id);
}

export type MessageRole = "user" | "assistant" | "system";

export function addMessage(ctx: StoreContext, taskId: string, role: MessageRole, content: string): void {
  ctx.db.prepare("INSERT INTO task_messages (task_id, role, content, created_at) VALUES (?, ?, ?, ?)").run(taskId, role, content, isoNow(ctx.now()));
}

export function listMessages(ctx: StoreContext, taskId: string): { role: MessageRole; content: string; created_at: string }[] {
  return ctx.db.prepare("SELECT role, content, created_at FROM task_messages WHERE task_id = ? ORDER BY id").all(taskId) as { role: MessageRole; content: string; created_at: string }[];
}
