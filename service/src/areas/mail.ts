import { randomInt } from "node:crypto";
import type { AppContext } from "../context.ts";
import { HttpError, tooMany } from "../http/errors.ts";
import { countWrongCode, currentCode, deleteCode, sendTimesSince, storeSentCode } from "../store/mail.ts";
import { sha256Hex } from "../util.ts";

/**
 * E-mailed one-time codes. There is no mail server: with `--dev` a sent message lands in the
 * development mailbox (GET /dev/mailbox?email=) and in the log; without it mail is unavailable.
 */
export type CodePurpose = "register" | "login";

export const CODE_TTL_MS = 10 * 60_000;
export const RESEND_GAP_MS = 60_000;
export const MAX_SENDS_PER_HOUR = 5;
export const MAX_ATTEMPTS = 5;

export function mailAvailable(ctx: AppContext): boolean {
  return ctx.options.dev;
}

function codeHash(email: string, purpose: CodePurpose, code: string): string {
  return sha256Hex(`${email.toLowerCase()}\n${purpose}\n${code}`);
}

/**
 * Checks the resend rules without sending: a new code for the same address and purpose only after
 * 60 s ("resend_too_early"), at most 5 an hour ("rate_limited"); both with `retry-after`.
 */
export function checkSendRules(ctx: AppContext, email: string, purpose: CodePurpose): void {
  const now = ctx.now();
  const row = currentCode(ctx, email, purpose);
  if (row && now - row.sent_at < RESEND_GAP_MS) {
    throw tooMany("resend_too_early", (row.sent_at + RESEND_GAP_MS - now) / 1000);
  }
  const sends = sendTimesSince(ctx, email, purpose, now - 3600_000);
  if (sends.length >= MAX_SENDS_PER_HOUR) {
    throw tooMany("rate_limited", (sends[0]! + 3600_000 - now) / 1000);
  }
}

/** Makes a fresh 6-digit code, stores its hash and "sends" it; false when mail is unavailable. */
export function sendCode(ctx: AppContext, email: string, purpose: CodePurpose, locale: string): boolean {
  if (!mailAvailable(ctx)) return false;
  const now = ctx.now();
  const code = String(randomInt(0, 1_000_000)).padStart(6, "0");
  const subject = locale === "en"
    ? (purpose === "register" ? "QUORIX: confirm your e-mail" : "QUORIX: your sign-in code")
    : (purpose === "register" ? "QUORIX: подтвердите e-mail" : "QUORIX: код для входа");
  storeSentCode(ctx, { email, purpose, codeHash: codeHash(email, purpose, code), code, subject, sentAt: now, expiresAt: now + CODE_TTL_MS });
  // Codes are secrets; they reach the log only on a development service.
  ctx.log.info(`[dev mail] to ${email}: ${subject}: ${code}`);
  return true;
}

/**
 * Checks a code: "code_invalid" (400) for a wrong or unknown code, "code_expired" (400) after 10
 * minutes, "too_many_attempts" (429) from the fifth wrong try on. A correct code is used up.
 */
export function consumeCode(ctx: AppContext, email: string, purpose: CodePurpose, code: string): void {
  const now = ctx.now();
  const row = currentCode(ctx, email, purpose);
  if (!row) throw new HttpError(400, "code_invalid");
  if (row.attempts >= MAX_ATTEMPTS) throw tooMany("too_many_attempts");
  if (row.expires_at <= now) throw new HttpError(400, "code_expired");
  if (row.code_hash !== codeHash(email, purpose, code.trim())) {
    countWrongCode(ctx, email, purpose);
    if (row.attempts + 1 >= MAX_ATTEMPTS) throw tooMany("too_many_attempts");
    throw new HttpError(400, "code_invalid");
  }
  deleteCode(ctx, email, purpose);
}
