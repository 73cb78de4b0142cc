/**
 * Referral codes: the landing page remembers one from its address in a cookie for 30 days, and
 * registration sends it with the new account. Both the address and the cookie are outside input,
 * so a code is used only when it satisfies the rule; a malformed one is treated as absent.
 */

export const REFERRAL_COOKIE = "quorix_ref";
/** 30 days, in seconds. */
export const REFERRAL_MAX_AGE_S = 2592000;

const REFERRAL_RULE = /^[A-Za-z0-9-]{1,36}$/;

export function isReferralCode(value: string | null | undefined): value is string {
  return typeof value === "string" && REFERRAL_RULE.test(value);
}

/** The valid `ref` parameter of a query string ("?ref=..."), or null. */
export function referralFromQuery(search: string): string | null {
  const ref = new URLSearchParams(search).get("ref");
  return isReferralCode(ref) ? ref : null;
}

/** The valid referral code stored in a `document.cookie` string, or null. */
export function referralFromCookies(cookies: string): string | null {
  for (const part of cookies.split(";")) {
    const eq = part.indexOf("=");
    if (eq < 0 || part.slice(0, eq).trim() !== REFERRAL_COOKIE) continue;
    let value = part.slice(eq + 1).trim();
    try {
      value = decodeURIComponent(value);
    } catch {
      return null;
    }
    return isReferralCode(value) ? value : null;
  }
  return null;
}

/** The code registration sends: the address's `ref` when valid, else the cookie's, else null. */
export function findReferralCode(search: string, cookies: string): string | null {
  return referralFromQuery(search) ?? referralFromCookies(cookies);
}

/** The `document.cookie` assignment that remembers a code for 30 days on the whole site. */
export function referralCookie(code: string): string {
  return `${REFERRAL_COOKIE}=${code}; max-age=${REFERRAL_MAX_AGE_S}; path=/; SameSite=Lax`;
}
