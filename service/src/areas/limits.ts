import type { LimitsExhaustedDetail, LimitsInfo } from "@quorix/protocol";
import type { AppContext, Area } from "../context.ts";
import { tooMany } from "../http/errors.ts";
import { getUser } from "./accounts-store.ts";

/** Token allowances per plan: a short window of `window_hours`, a calendar week and a calendar month (UTC). */
export interface PlanLimits {
  window_hours: number;
  short: number;
  week: number;
  month: number;
}

export const PLAN_LIMITS: Record<string, PlanLimits> = {
  free: { window_hours: 5, short: 40_000, week: 200_000, month: 600_000 },
  start: { window_hours: 5, short: 150_000, week: 750_000, month: 2_500_000 },
  basic: { window_hours: 5, short: 400_000, week: 2_000_000, month: 7_000_000 },
  pro: { window_hours: 5, short: 1_000_000, week: 5_000_000, month: 18_000_000 },
  business: { window_hours: 0, short: 3_000_000, week: 15_000_000, month: 50_000_000 },
};

export function planLimits(planCode: string): PlanLimits {
  return PLAN_LIMITS[planCode] ?? PLAN_LIMITS.free!;
}

/** Start and end of the three windows that hold `now`. */
export function windows(now: number, windowHours: number): { short: [number, number]; week: [number, number]; month: [number, number] } {
  const length = (windowHours > 0 ? windowHours : 24) * 3600_000;
  const shortStart = Math.floor(now / length) * length;
  const day = new Date(now);
  const midnight = Date.UTC(day.getUTCFullYear(), day.getUTCMonth(), day.getUTCDate());
  const weekStart = midnight - ((day.getUTCDay() + 6) % 7) * 86_400_000;
  const monthStart = Date.UTC(day.getUTCFullYear(), day.getUTCMonth(), 1);
  const monthEnd = Date.UTC(day.getUTCFullYear(), day.getUTCMonth() + 1, 1);
  return { short: [shortStart, shortStart + length], week: [weekStart, weekStart + 7 * 86_400_000], month: [monthStart, monthEnd] };
}

function pct(used: number, limit: number): number {
  if (limit <= 0) return 100;
  return Math.max(0, Math.min(100, Math.round(100 * (1 - used / limit))));
}

/** The user's limits, counted from the tokens the engine and the chat recorded. */
export function limitsFor(ctx: AppContext, userId: string): LimitsInfo & { reset_at: string } {
  const user = getUser(ctx, userId);
  const plan = planLimits(user?.plan_code ?? "free");
  const now = ctx.now();
  const w = windows(now, plan.window_hours);
  const row = ctx.db.prepare(`SELECT
      COALESCE(SUM(CASE WHEN ts >= @s THEN tokens END), 0) AS short,
      COALESCE(SUM(CASE WHEN ts >= @w THEN tokens END), 0) AS week,
      COALESCE(SUM(CASE WHEN ts >= @m THEN tokens END), 0) AS month
    FROM usage WHERE user_id = @user AND ts >= @from`).get({ user: userId, s: w.short[0], w: w.week[0], m: w.month[0], from: Math.min(w.short[0], w.week[0], w.month[0]) }) as { short: number; week: number; month: number };
  const month = row.month;
  const exhaustedShort = row.short >= plan.short;
  const exhaustedWeek = row.week >= plan.week;
  const exhaustedMonth = month >= plan.month;
  const resetAt = exhaustedMonth ? w.month[1] : exhaustedWeek ? w.week[1] : w.short[1];
  const paused = (ctx.db.prepare("SELECT COUNT(*) AS n FROM tasks WHERE user_id = ? AND status = 'paused_limit'").get(userId) as { n: number }).n;
  return {
    plan_code: user?.plan_code ?? "free",
    limits_exhausted: exhaustedShort || exhaustedWeek || exhaustedMonth,
    window_hours: plan.window_hours,
    next_reset: new Date(w.short[1]).toISOString(),
    pct_left: { short: pct(row.short, plan.short), week: pct(row.week, plan.week), month: pct(month, plan.month) },
    tokens_used: row.short,
    tokens_limit: plan.short,
    tokens_used_week: row.week,
    tokens_limit_week: plan.week,
    tokens_used_month: month,
    tokens_limit_month: plan.month,
    paused_tasks: paused,
    reset_at: new Date(resetAt).toISOString(),
  };
}

/** Throws the 429 "limits_exhausted" answer when the user has no tokens left. */
export function assertWithinLimits(ctx: AppContext, userId: string): void {
  const info = limitsFor(ctx, userId);
  if (!info.limits_exhausted) return;
  const detail: LimitsExhaustedDetail = { code: "limits_exhausted", reset_at: info.reset_at };
  throw tooMany(detail, (Date.parse(info.reset_at) - ctx.now()) / 1000);
}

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

export function recordUsage(ctx: AppContext, usage: UsageRecord): void {
  ctx.db.prepare(`INSERT INTO usage (user_id, task_id, project_id, model, tokens, reasoning_tokens, cost_minor, empty, ts)
    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`).run(usage.userId, usage.taskId, usage.projectId, usage.model, usage.tokens, usage.reasoningTokens ?? 0, usage.costMinor, usage.empty ? 1 : 0, ctx.now());
}

export const limitsArea: Area = {
  name: "limits",
  register(ctx) {
    ctx.router.api.get("/limits/me", (req): LimitsInfo => {
      const { reset_at: _resetAt, ...info } = limitsFor(ctx, req.user!.id);
      return info;
    });
  },
};
