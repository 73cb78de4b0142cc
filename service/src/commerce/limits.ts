import type { LimitsInfo } from "@quorix/protocol";
import { countPausedByLimits } from "../store/tasks.ts";
import { tokensSince } from "../store/usage.ts";
import { getUser } from "../store/users.ts";
import type { StoreContext } from "../store/store-context.ts";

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
export function limitsFor(ctx: StoreContext, userId: string): LimitsInfo & { reset_at: string } {
  const user = getUser(ctx, userId);
  const plan = planLimits(user?.plan_code ?? "free");
  const now = ctx.now();
  const w = windows(now, plan.window_hours);
  const row = tokensSince(ctx, userId, { short: w.short[0], week: w.week[0], month: w.month[0] });
  const month = row.month;
  const exhaustedShort = row.short >= plan.short;
  const exhaustedWeek = row.week >= plan.week;
  const exhaustedMonth = month >= plan.month;
  const resetAt = exhaustedMonth ? w.month[1] : exhaustedWeek ? w.week[1] : w.short[1];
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
    paused_tasks: countPausedByLimits(ctx, userId),
    reset_at: new Date(resetAt).toISOString(),
  };
}
