/**
 * The e-mail rule of the landing page's forms: something without blanks or "@", "@", a domain
 * with at least one dot, and a last part of two or more characters. Deliberately loose: the
 * service has the final word, this only catches typing slips before a request is made.
 */
const EMAIL_RULE = /^[^\s@]+@[^\s@]+\.[^\s@]{2,}$/;

export function isValidEmail(input: string): boolean {
  return EMAIL_RULE.test(input.trim());
}
