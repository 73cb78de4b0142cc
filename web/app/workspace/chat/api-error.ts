/**
 * The chat's one line for a failed service request. Exhausted limits name the reset time, a
 * rejected (422) request explains itself in the user's language, the service's other failures
 * read as its own sentence or in words for its code, and an error of the page's own making shows
 * its message (already in the person's language).
 */
import { ApiError } from "../../../lib/api.ts";
import { readableErrorText } from "../../../lib/error-message.ts";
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
  // The service's own sentence as it came; its codes and bare statuses in words.
  if (error instanceof ApiError) return readableErrorText(error);
  if (error instanceof Error) return error.message;
  return String(error);
}
