/**
 * Which dictionary text a failure the service names shows. The service names the reason in the
 * error's message, sometimes among other words, so codes are found by containment, the longest
 * code first (a code may contain a shorter one). No hit means the caller shows a general text.
 */
import type { DictKey } from "./i18n/index.ts";

const KNOWN_ERRORS: readonly (readonly [code: string, key: DictKey])[] = [
  ["code_invalid", "errCodeInvalid"],
  ["code_expired", "errCodeExpired"],
  ["device_code_expired", "deviceExpired"],
  ["too_many_attempts", "errTooManyAttempts"],
  ["rate_limited", "errRateLimited"],
  ["resend_too_early", "errRateLimited"],
  ["mail_unavailable", "errMailUnavailable"],
  ["invalid_credentials", "errInvalidCredentials"],
  ["email_taken", "errEmailTaken"],
  ["email_not_verified", "errEmailNotVerified"],
  ["already_verified", "errAlreadyVerified"],
  ["already_decided", "errAlreadyDecided"],
  ["already_paid", "errAlreadyPaid"],
  ["unknown_plan", "errUnknownPlan"],
  ["limits_exhausted", "exhausted"],
  ["unauthorized", "errSessionEnded"],
];

/** The key for an error message the service sent, or null when it names no reason we know. */
export function signInErrorKey(message: string): DictKey | null {
  // "device_code_expired" also contains "code_expired"; the longer code is looked for first.
  const sorted = [...KNOWN_ERRORS].sort((a, b) => b[0].length - a[0].length);
  for (const [code, key] of sorted) if (message.includes(code)) return key;
  return null;
}
