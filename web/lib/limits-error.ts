/**
 * The text for spent limits: the service answers 429 with `{code: "limits_exhausted", reset_at}`,
 * and the person reads when work can go on, in their language, wherever the request came from.
 */
import { intlLocale, t } from "./i18n/index.ts";

const fieldOf = (value: unknown, name: string): unknown =>
  value !== null && typeof value === "object" ? (value as Record<string, unknown>)[name] : undefined;

/** The reset time as the person's language writes it, or "—" when the service gave none that reads. */
function resetDate(resetAt: unknown): string {
  if (typeof resetAt !== "string" || resetAt === "") return "—";
  const date = new Date(resetAt);
  if (Number.isNaN(date.getTime())) return "—";
  return new Intl.DateTimeFormat(intlLocale(), { day: "numeric", month: "long", hour: "2-digit", minute: "2-digit" }).format(date);
}

/** True when the error's detail names spent limits. */
export function namesSpentLimits(error: unknown): boolean {
  return fieldOf(fieldOf(error, "detail"), "code") === "limits_exhausted";
}

/** The limits text with the reset time the error carries. */
export function limitsText(error: unknown): string {
  return t("limitsExhaustedMsg", { date: limitsResetText(error) });
}

/** The reset time the error carries, as the person's language writes it now. */
export function limitsResetText(error: unknown): string {
  return resetDate(fieldOf(fieldOf(error, "detail"), "reset_at"));
}
