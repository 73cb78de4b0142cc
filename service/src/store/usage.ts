import type { StoreContext } from "./store-context.ts";

/** One model call's tokens, counted against the user's limits. */
export interface UsageRecord {
  userId: string;
  taskId: string | null;
  projectId: string | null;
  model: string;
  tokens: number;
  reasoningTokens?: number;
  costMinor: number;
  empty?: boolean;
}

export function recordUsage(ctx: StoreContext, usage: UsageRecord): void {
  ctx.db.prepare(`INSERT INTO usage (user_id, task_id, project_id, model, tokens, reasoning_tokens, cost_minor, empty, ts)
    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`).run(usage.userId, usage.taskId, usage.projectId, usage.model, usage.tokens, usage.reasoningTokens ?? 0, usage.costMinor, usage.empty ? 1 : 0, ctx.now());
}

/** Tokens the user spent since each of three moments (milliseconds since the epoch). */
export function tokensSince(ctx: StoreContext, userId: string, since: { short: number; week: number; month: number }): { short: number; week: number; month: number } {
  return ctx.db.prepare(`SELECT
      COALESCE(SUM(CASE WHEN ts >= @s THEN tokens END), 0) AS short,
      COALESCE(SUM(CASE WHEN ts >= @w THEN tokens END), 0) AS week,
      COALESCE(SUM(CASE WHEN ts >= @m THEN tokens END), 0) AS month
    FROM usage WHERE user_id = @user AND ts >= @from`).get({ user: userId, s: since.short, w: since.week, m: since.month, from: Math.min(since.short, since.week, since.month) }) as { short: number; week: number; month: number };
}

/** How many model calls a task made, how many came back empty, and its reasoning tokens. */
export function taskCallStats(ctx: StoreContext, taskId: string): { total: number; empty: number; reasoning: number } {
  return ctx.db.prepare("SELECT COUNT(*) AS total, COALESCE(SUM(empty), 0) AS empty, COALESCE(SUM(reasoning_tokens), 0) AS reasoning FROM usage WHERE task_id = ?")
    .get(taskId) as { total: number; empty: number; reasoning: number };
}

/** Forgets all of a user's recorded usage (a development helper). */
export function forgetUsage(ctx: StoreContext, userId: string): void {
  ctx.db.prepare("DELETE FROM usage WHERE user_id = ?").run(userId);
}

/** One recorded model call with the name of the project it served ("" when none). */
export interface UsageEntry {
  model: string;
  tokens: number;
  cost_minor: number;
  ts: number;
  empty: number;
  project: string;
}

/** The user's model calls since a moment, oldest first. */
export function usageSince(ctx: StoreContext, userId: string, from: number): UsageEntry[] {
  return ctx.db.prepare(`SELECT u.model AS model, u.tokens AS tokens, u.cost_minor AS cost_minor, u.ts AS ts, u.empty AS empty,
      COALESCE(p.name, t.project_name, '') AS project
    FROM usage u LEFT JOIN projects p ON p.id = u.project_id LEFT JOIN tasks t ON t.id = u.task_id
    WHERE u.user_id = ? AND u.ts >= ? ORDER BY u.ts`).all(userId, from) as UsageEntry[];
}
