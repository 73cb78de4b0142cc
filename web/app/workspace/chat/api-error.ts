/**
 * The chat's one line for a failed service request. Exhausted limits name the reset time, a
 * rejected (422) request explains itself in the user's language, and anything else shows the
 * error's own message.
 */
import { t } from "../../../lib/i18n/index.ts";
import { limitsText, namesSpentLimits } from "../../../lib/limits-error.ts";

export function describeApiError(error: unknown): string {
  const status = error !== null && typeof error === "object" ? (error as { status?: unknown }).status : undefined;
  if (status === 429 || namesSpentLimits(error)) return limitsText(error);
  if (status === 422) return t("chatRequestRejected");
  if (error instanceof Error && error.name === "TimeoutError") return t("chatTimedOut");
  // The browser's own words for a lost connection ("Failed to fetch", "Load failed") say nothing to a person.
  if (error instanceof TypeError) return t("chatNetworkError");
  if (typeof status === "number" && status >= 502 && status <= 504) return t("chatNetworkError");
  if (error instanceof Error) return error.message;
  return String(error);
}
