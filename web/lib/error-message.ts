/** The message of anything thrown, for showing on a page: an error's own message, else its text. */
import { ApiError } from "./api.ts";
import { t, type DictKey } from "./i18n/index.ts";
import { limitsText, namesSpentLimits } from "./limits-error.ts";
import { signInErrorKey } from "./sign-in-errors.ts";

export function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}

/**
 * What a person reads about a failure, in the page's language; never a code. Spent limits say when
 * they reset; reasons the service names and we know get their own text; a refused input, a failing
 * service, a lost connection and anything else get a general text, and the code goes to the
 * console for whoever investigates.
 */
export function errorText(error: unknown): string {
  const message = errorMessage(error);
  // Spent limits come as an object whose message is only "HTTP 429"; the reset time is what matters.
  if (namesSpentLimits(error)) return limitsText(error);
  if (signInErrorKey(message) === null) console.warn("[quorix] request failed:", message);
  return t(errorKey(error));
}

/**
 * The dictionary key of `errorText`, for a text kept or shown by its key; spent limits get the
 * short text that names no reset time.
 */
export function errorKey(error: unknown): DictKey {
  if (namesSpentLimits(error)) return "exhausted";
  const key = signInErrorKey(errorMessage(error));
  if (key) return key;
  if (error instanceof ApiError) {
    // A 429 that names no reason we know is a request made too often.
    if (error.status === 429) return "errRateLimited";
    if (error.status === 422) return "errInvalidInput";
    if ((error.status ?? 0) >= 500) return "errServer";
    return "errGeneral";
  }
  // fetch itself failed: no network, the service is down, or the request was refused on the way.
  if (error instanceof TypeError) return "errNetwork";
  return "errGeneral";
}

/**
 * A failure worth showing as it came: the service's own sentence (several words), such as "A
 * project with this name already exists". Codes ("name_taken"), "HTTP 502", the browser's
 * "Failed to fetch" and a refused input's technical note ("title: must not be empty", which
 * names a field, not what the person did) are not sentences a person should read, and get the
 * texts of `errorText`; so do reasons the dictionary has its own text for. Every panel and
 * dialog that shows a failure shows it through here.
 */
export function readableErrorText(error: unknown): string {
  return serviceSentence(error) ?? errorText(error);
}

/** The service's own sentence in `error` as `readableErrorText` would show it, or null when it sent none. */
export function serviceSentence(error: unknown): string | null {
  const message = errorMessage(error).trim();
  const known = namesSpentLimits(error) || signInErrorKey(message) !== null;
  if (error instanceof ApiError && isSentence(message) && !known && error.status !== 422) return message;
  return null;
}

/** Several words, not a code and not a bare "HTTP 502". */
export function isSentence(message: string): boolean {
  return /\s/.test(message.trim()) && !/^HTTP \d+$/.test(message.trim());
}
