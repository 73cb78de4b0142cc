/** The statistics' numbers and money in the interface language's grouping and money form. */
import { formatMoneyMinor, formatNumber } from "../../../../lib/format.ts";
import type { DayUsage } from "./token-stats.ts";

export const statsNumber = formatNumber;
export const statsMoney = formatMoneyMinor;

/** A day bar's tooltip: "2026-12-13: 1 234 · 5 · 12,34 ₽". */
export function dayTooltip(day: DayUsage): string {
  return `${day.date}: ${statsNumber(day.tokens)} · ${day.calls} · ${statsMoney(day.cost_minor)}`;
}
