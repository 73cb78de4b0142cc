/**
 * How one task event reads on the timeline: its data as a one-line preview, its time and the
 * duration the agents reported. Pure, so the rules are tested without a page.
 */
import { intlLocale, t } from "../../../../lib/i18n/index.ts";

/** The longest data preview; the row shows one line and the rest would only be cut by the layout. */
export const PREVIEW_CHARS = 160;

/** The event's data as JSON text, cut to one short line's worth. */
export function dataPreview(data: unknown): string {
  if (data === undefined) return "";
  let text: string;
  try {
    text = JSON.stringify(data) ?? "";
  } catch {
    // A data value JSON cannot write (a cycle) is shown as nothing rather than breaking the list.
    text = "";
  }
  return text.slice(0, PREVIEW_CHARS);
}

/** The event's time of day as the interface language writes it; "" without a readable time. */
export function eventTime(ts: unknown): string {
  if (typeof ts !== "string" && typeof ts !== "number") return "";
  if (ts === "") return "";
  const date = new Date(ts);
  if (Number.isNaN(date.getTime())) return "";
  return date.toLocaleTimeString(intlLocale());
}

/** The milliseconds `duration_ms` holds when it is a finite number above 0 (a number or numeric text), else null. */
export function durationMs(data: unknown): number | null {
  if (data === null || typeof data !== "object") return null;
  const raw = (data as Record<string, unknown>).duration_ms;
  const value = typeof raw === "number" ? raw : typeof raw === "string" && raw.trim() !== "" ? Number(raw) : NaN;
  return Number.isFinite(value) && value > 0 ? value : null;
}

/**
 * A reported duration: below a second the rounded milliseconds ("950 ms", "950 мс"), else the
 * seconds with one decimal in the interface language ("1.5 s", "1,5 с"); "" when there is none.
 */
export function formatEventDuration(data: unknown): string {
  const ms = durationMs(data);
  if (ms === null) return "";
  if (ms < 1000) return Math.round(ms) + " " + t("toolsMs");
  const seconds = new Intl.NumberFormat(intlLocale(), { minimumFractionDigits: 1, maximumFractionDigits: 1 }).format(ms / 1000);
  return seconds + " " + t("toolsSeconds");
}
