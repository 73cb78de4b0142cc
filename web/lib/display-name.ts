/**
 * The display-name rule shared by registration, the site header and the workspace: how a typed
 * name is cleaned and checked, and which name a user record shows.
 */

/** Latin and Cyrillic letters (Ё and ё are outside А–я and named apart), digits, blank, hyphen. */
const NAME_RULE = /^[A-Za-zА-Яа-яЁё0-9 -]{2,30}$/;

/** Trims the input and turns every run of white space into one blank. */
export function normalizeDisplayName(input: string): string {
  return input.trim().replace(/\s+/g, " ");
}

/** Whether an already normalised name satisfies the rule (2 to 30 allowed characters). */
export function isValidDisplayName(name: string): boolean {
  return NAME_RULE.test(name);
}

/** The fields of a user record the shown name is made from; both may be missing or junk. */
export interface NamedUser {
  display_name?: unknown;
  email?: unknown;
}

/**
 * The name shown for a user: its `display_name` trimmed; else the part of its e-mail before "@"
 * with the first letter in upper case; else the screen's own fallback.
 */
export function displayNameOf(user: NamedUser | null | undefined, fallback: string): string {
  const name = typeof user?.display_name === "string" ? user.display_name.trim() : "";
  if (name !== "") return name;
  const email = typeof user?.email === "string" ? user.email.trim() : "";
  const local = email.split("@")[0] ?? "";
  if (local !== "") return local.charAt(0).toUpperCase() + local.slice(1);
  return fallback;
}
