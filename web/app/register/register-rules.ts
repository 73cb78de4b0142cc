/**
 * The registration form's own checks, field by field. Pure, so each rule is tested without a
 * page; the page decides when a field's message is shown (once the form was sent).
 */
import { isValidDisplayName, normalizeDisplayName } from "../../lib/display-name.ts";
import { isValidEmail } from "../../lib/email-rule.ts";

/** The shortest password the service accepts. */
export const MIN_PASSWORD_LENGTH = 8;

export type RegisterField = "name" | "email" | "password" | "repeat";

/** The form's fields in screen order: the first one in error takes the focus. */
export const REGISTER_FIELDS: readonly RegisterField[] = ["name", "email", "password", "repeat"];

export interface RegisterValues {
  name: string;
  email: string;
  password: string;
  repeat: string;
}

/** What is wrong with each field; a field that is fine is absent. */
export type RegisterProblems = Partial<Record<RegisterField, "nameInvalid" | "emailInvalid" | "passwordRule" | "passwordMismatch">>;

export function registerProblems(values: RegisterValues): RegisterProblems {
  const problems: RegisterProblems = {};
  if (!isValidDisplayName(normalizeDisplayName(values.name))) problems.name = "nameInvalid";
  if (!isValidEmail(values.email)) problems.email = "emailInvalid";
  if (values.password.length < MIN_PASSWORD_LENGTH) problems.password = "passwordRule";
  // The page says this only once the form was sent, so a repeat still being typed for the
  // first time is not called wrong after its first letter.
  if (values.repeat !== values.password) problems.repeat = "passwordMismatch";
  return problems;
}
