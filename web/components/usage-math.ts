/**
 * The numbers behind the usage rings: how much of each limit window is left, and how a
 * percentage is drawn (clamped whole value and a colour that warns as the rest runs low).
 */
import type { LimitsInfo } from "@quorix/protocol";

/** The fields of a limits answer the rings read; server data, so each may be missing. */
export type UsageCounters = Partial<
  Pick<
    LimitsInfo,
    "tokens_used" | "tokens_limit" | "tokens_used_week" | "tokens_limit_week" | "tokens_used_month" | "tokens_limit_month"
  >
> & { pct_left?: Partial<LimitsInfo["pct_left"]> | null };

export interface RemainingPercents {
  short: number;
  week: number;
  month: number;
}

function leftOf(used: number | undefined, limit: number | undefined): number {
  if (typeof limit !== "number" || !(limit > 0)) return 100;
  const spent = typeof used === "number" && Number.isFinite(used) ? used : 0;
  return 100 * (1 - spent / limit);
}

/**
 * The service's own `pct_left` figures when it sends them; otherwise 100 × (1 − used / limit)
 * per window, where a missing count is 0 and a missing or zero limit leaves everything.
 */
export function remainingPercents(info: UsageCounters): RemainingPercents {
  const given = info.pct_left ?? {};
  const pick = (value: unknown, fallback: number) => (typeof value === "number" && Number.isFinite(value) ? value : fallback);
  return {
    short: pick(given.short, leftOf(info.tokens_used, info.tokens_limit)),
    week: pick(given.week, leftOf(info.tokens_used_week, info.tokens_limit_week)),
    month: pick(given.month, leftOf(info.tokens_used_month, info.tokens_limit_month)),
  };
}

/** The whole percentage a ring draws, kept within 0 and 100. */
export function ringValue(percent: number): number {
  if (!Number.isFinite(percent)) return 0;
  return Math.min(100, Math.max(0, Math.round(percent)));
}

/** The style-sheet colour of a ring's arc for a drawn value. */
export function ringColour(value: number): "--err" | "--warn" | "--accent" {
  if (value <= 10) return "--err";
  if (value <= 25) return "--warn";
  return "--accent";
}
