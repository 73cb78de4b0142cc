/**
 * The chat's one line for a failed service request. Exhausted limits name the reset time, a
 * rejected (422) request explains itself in the user's language, the service's other failures
 * read as its own sentence or in words for its code, and an error of the page's own making shows
 * its message (already in the person's language).
 */
import { ApiError } from "../../../lib/api.ts";
import { errorKey, serviceSentence } from "../../../lib/error-message.ts";
import { limitsResetText, namesSpentLimits } from "../../../lib/limits-error.ts";
import { noticeString, type NoticeValue } from "./notice-text.ts";

export function describeApiError(error: unknown): string {
  const why = apiErrorNotice(error);
  return typeof why === "object" ? noticeString(why) : String(why);
}

/**
 * The same line kept as a notice value: our own texts by dictionary key, so that a notice saying
 * it follows a change of language; the service's sentence and the page's own messages as they came.
 */
export function apiErrorNotice(error: unknown): NoticeValue {
  const status = error !== null && typeof error === "object" ? (error as { status?: unknown }).status : undefined;
  // The reset time stays written as it was first read; the sentence around it follows the language.
  if (status === 429 || namesSpentLimits(error)) return { key: "limitsExhaustedMsg", values: { date: limitsResetText(error) } };
  if (status === 422) return { key: "chatRequestRejected" };
  if (error instanceof Error && error.name === "TimeoutError") return { key: "chatTimedOut" };
  // The browser's own words for a lost connection ("Failed to fetch", "Load failed") say nothing to a person.
  if (error instanceof TypeError) return { key: "chatNetworkError" };
  if (typeof status === "number" && status >= 502 && status <= 504) return { key: "chatNetworkError" };
  // The service's own sentence as it came; its codes and bare statuses in words.
  if (error instanceof ApiError) return serviceSentence(error) ?? { key: errorKey(error) };
  if (error instanceof Error) return error.message;
  return String(error);
}
