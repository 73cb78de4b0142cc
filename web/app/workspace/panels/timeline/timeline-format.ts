/**
 * How the timeline writes times and lengths in the interface language. Pure, so the rules are
 * tested without a page.
 */
import { intlLocale, t } from "../../../../lib/i18n/index.ts";
import { formatDuration } from "../../../../lib/format.ts";

/** A moment's time of day as the interface language writes it; "" without a time. */
export function phaseTime(at: number | null): string {
  if (at === null || !Number.isFinite(at)) return "";
  return new Date(at).toLocaleTimeString(intlLocale());
}

/**
 * A length of time: below a second the rounded milliseconds ("950 ms", "950 мс"), below a minute
 * the seconds with one decimal ("1.5 s", "1,5 с"), else minutes and seconds; "" for none.
 */
export function formatPhaseDuration(ms: number | null): string {
  if (ms === null || !Number.isFinite(ms) || ms <= 0) return "";
  if (ms < 1000) return Math.round(ms) + " " + t("toolsMs");
  if (ms < 59_950) {
    const seconds = new Intl.NumberFormat(intlLocale(), { minimumFractionDigits: 1, maximumFractionDigits: 1 }).format(ms / 1000);
    return seconds + " " + t("toolsSeconds");
  }
  return formatDuration(ms);
}
