/**
 * Which dictionary text a failed sign-in shows. The service names the reason in the error's
 * message, sometimes among other words, so codes are found by containment and tested in a fixed
 * order: the first hit wins. No hit means the message itself is shown.
 */
import type { DictKey } from "./i18n/index.ts";

const SIGN_IN_ERRORS: readonly (readonly [code: string, key: DictKey])[] = [
  ["code_invalid", "errCodeInvalid"],
  ["code_expired", "errCodeExpired"],
  ["too_many_attempts", "errTooManyAttempts"],
  ["rate_limited", "errRateLimited"],
  ["resend_too_early", "errRateLimited"],
  ["mail_unavailable", "errMailUnavailable"],
];

/** The key for an error message, or null when the message should be shown as it is. */
export function signInErrorKey(message: string): DictKey | null {
  for (const [code, key] of SIGN_IN_ERRORS) if (message.includes(code)) return key;
  return null;
}
