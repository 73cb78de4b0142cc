/**
 * What the limits dock shows, worked out from a limits answer: the whole percentage left of the
 * short window, that window's label, and the reset time as local hours and minutes.
 */
import type { LimitsInfo } from "@quorix/protocol";
import type { DictKey } from "../../../../lib/i18n/index.ts";
import { intlLocale } from "../../../../lib/i18n/index.ts";
import { remainingPercents, ringValue, type UsageCounters } from "../../../../components/usage-math.ts";

/** A limits answer as it may arrive: server data, so any field may be missing. */
export type DockLimits = Partial<Omit<LimitsInfo, "pct_left">> & UsageCounters;

/**
 * The short window's remaining percentage: the service's `pct_left.short` when sent, else
 * 100 × (1 − used / limit); whole, within 0 and 100; 0 before the first answer.
 */
export function dockPercent(info: DockLimits | null): number {
  if (!info) return 0;
  return ringValue(remainingPercents(info).short);
}

/** A window of some hours is labelled "5h"; 0 or no length means the window is a day. */
export function windowLabelKey(info: DockLimits | null): DictKey {
  return (info?.window_hours ?? 0) > 0 ? "limitsDock5h" : "limitsDockDay";
}

/** The reset time as hours and minutes in the interface language, or "" when unknown or nothing is spent. */
export function resetClock(info: DockLimits | null, percent: number): string {
  const reset = info?.next_reset;
  if (typeof reset !== "string" || reset === "" || percent >= 100) return "";
  const at = new Date(reset);
  if (Number.isNaN(at.getTime())) return "";
  return new Intl.DateTimeFormat(intlLocale(), { hour: "2-digit", minute: "2-digit" }).format(at);
}
