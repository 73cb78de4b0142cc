/**
 * The token statistics the dialog draws: the service's answer read into a fixed shape, and the
 * sizes of the day bars and list bars. Pure, so the rules are tested without a page.
 */
import { api } from "../../../../lib/api.ts";

/** The periods the dialog offers, in days. */
export const PERIODS = [7, 30, 90] as const;
export type Period = (typeof PERIODS)[number];
export const DEFAULT_PERIOD: Period = 30;

export interface DayUsage {
  date: string;
  tokens: number;
  calls: number;
  cost_minor: number;
}

export interface NamedUsage {
  name: string;
  tokens: number;
  cost_minor: number;
}

export interface TokenStats {
  totals: { tokens: number; calls: number; deep_tokens: number; cost_minor: number };
  by_day: DayUsage[];
  by_project: NamedUsage[];
  by_model: NamedUsage[];
}

const number = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) ? value : 0);
const text = (value: unknown): string => (typeof value === "string" ? value : "");
const objects = (value: unknown): Record<string, unknown>[] =>
  Array.isArray(value) ? value.filter((item): item is Record<string, unknown> => item !== null && typeof item === "object") : [];

/** Reads an answer of any shape: missing numbers count as 0, missing lists as empty. */
export function readTokenStats(answer: unknown): TokenStats {
  const body = answer !== null && typeof answer === "object" ? (answer as Record<string, unknown>) : {};
  const totals = body.totals !== null && typeof body.totals === "object" ? (body.totals as Record<string, unknown>) : {};
  const named = (value: unknown): NamedUsage[] =>
    objects(value).map((item) => ({ name: text(item.name), tokens: number(item.tokens), cost_minor: number(item.cost_minor) }));
  return {
    totals: { tokens: number(totals.tokens), calls: number(totals.calls), deep_tokens: number(totals.deep_tokens), cost_minor: number(totals.cost_minor) },
    by_day: objects(body.by_day).map((day) => ({ date: text(day.date), tokens: number(day.tokens), calls: number(day.calls), cost_minor: number(day.cost_minor) })),
    by_project: named(body.by_project),
    by_model: named(body.by_model),
  };
}

export async function fetchTokenStats(days: Period, signal?: AbortSignal): Promise<TokenStats> {
  return readTokenStats(await api.get<unknown>("/analytics/tokens?days=" + days, { signal }));
}

/** The largest token count of a list, at least 1 so that an all-zero list divides safely. */
export function largestTokens(items: readonly { tokens: number }[]): number {
  return Math.max(1, ...items.map((item) => item.tokens));
}

/**
 * A day bar's height in percent of the strip: its share of the busiest day, at least 4 % for a
 * day with tokens (so it stays visible) and 1 % for a day without.
 */
export function dayBarPercent(tokens: number, largest: number): number {
  return Math.max(tokens > 0 ? 4 : 1, Math.round((tokens / largest) * 100));
}

/** A project or model bar's width in percent: its share of the list's largest, at least 3 %. */
export function listBarPercent(tokens: number, largest: number): number {
  return Math.max(3, Math.round((tokens / largest) * 100));
}
