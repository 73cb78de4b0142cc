/**
 * The chat's one line for a failed service request. Exhausted limits name the reset time, a
 * rejected (422) request explains itself in the user's language, and anything else shows the
 * error's own message.
 */
import { intlLocale, t } from "../../../lib/i18n/index.ts";

function resetDate(resetAt: unknown): string {
  if (typeof resetAt !== "string" || resetAt === "") return "—";
  const date = new Date(resetAt);
  if (Number.isNaN(date.getTime())) return "—";
  return new Intl.DateTimeFormat(intlLocale(), { day: "numeric", month: "long", hour: "2-digit", minute: "2-digit" }).format(date);
}

export function describeApiError(error: unknown): string {
  const status = error !== null && typeof error === "object" ? (error as { status?: unknown }).status : undefined;
  const detail = error !== null && typeof error === "object" ? (error as { detail?: unknown }).detail : undefined;
  const limits = detail !== null && typeof detail === "object" ? (detail as { code?: unknown; reset_at?: unknown }) : null;
  if (status === 429 || limits?.code === "limits_exhausted") {
    return t("limitsExhaustedMsg", { date: resetDate(limits?.reset_at) });
  }
  if (status === 422) return t("chatRequestRejected");
  if (error instanceof Error && error.name === "TimeoutError") return t("chatTimedOut");
  // The browser's own words for a lost connection ("Failed to fetch", "Load failed") say nothing to a person.
  if (error instanceof TypeError) return t("chatNetworkError");
  if (typeof status === "number" && status >= 502 && status <= 504) return t("chatNetworkError");
  if (error instanceof Error) return error.message;
  return String(error);
}
