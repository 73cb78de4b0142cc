/**
 * Why a task failed, as the person reads it in the chat's end notice. The service's own message
 * is shown as it came; a bare reason code ("command_refused") is never shown, but read as the
 * dictionary's sentence for it, or as no stated reason when the code is one we do not know.
 */
import type { DictKey } from "../../../lib/i18n/index.ts";

const REASONS: Readonly<Record<string, DictKey>> = {
  command_refused: "failReasonCommandRefused",
  changes_rejected: "failReasonChangesRejected",
  write_failed: "failReasonWriteFailed",
  local_project: "failReasonLocalProject",
  verification_failed: "failReasonVerificationFailed",
  internal_error: "failReasonInternalError",
  limits_exhausted: "failReasonLimits",
};

/** A machine's word: lower case, joined by underscores ("not_found"), never a sentence. */
const isCode = (text: string) => /^[a-z][a-z0-9]*(?:_[a-z0-9]+)+$/.test(text);

const textOf = (value: unknown) => (typeof value === "string" ? value.trim() : "");

/**
 * The failure's cause for the end notice: the service's own message as it came, or the
 * dictionary key of the sentence for its code, so that a stored notice can follow a change of
 * language; "—" when the service named no cause we can tell.
 */
export function failureCause(task: { last_error?: unknown; failure_reason?: unknown }): string | { key: DictKey } {
  const message = textOf(task.last_error);
  if (message !== "" && !isCode(message)) return message;
  for (const code of [message, textOf(task.failure_reason)]) {
    const key = REASONS[code];
    if (key) return { key };
  }
  return "—";
}
