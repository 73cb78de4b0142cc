/** The e-mail code of sign-in and registration, as every page that asks for it reads it. */

export const CODE_LENGTH = 6;
/** Seconds before another code may be asked for. */
export const RESEND_SECONDS = 60;

/** Only digits, at most six: the code field drops everything else as it is typed. */
export function codeDigits(input: string): string {
  return input.replace(/\D+/g, "").slice(0, CODE_LENGTH);
}
