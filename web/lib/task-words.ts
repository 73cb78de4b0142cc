/**
 * A task's status and stop reason in the interface language. The service sends codes; a code
 * this build has no words for (a newer service's) is shown as it came rather than hidden.
 */
import { t, type DictKey } from "./i18n/index.ts";

const STATUS_KEYS: Readonly<Record<string, DictKey>> = {
  queued: "taskStatusQueued",
  scheduled: "taskStatusScheduled",
  running: "taskStatusRunning",
  paused_user: "taskStatusPausedUser",
  paused_limit: "taskStatusPausedLimit",
  done: "taskStatusDone",
  failed: "taskStatusFailed",
  cancelled: "taskStatusCancelled",
};

const STOP_KEYS: Readonly<Record<string, DictKey>> = {
  completed: "taskStopCompleted",
  cancelled_by_user: "taskStopCancelledByUser",
  verification_failed: "taskStopVerificationFailed",
  internal_error: "taskStopInternalError",
};

function wordsFor(table: Readonly<Record<string, DictKey>>, code: string | null | undefined): string {
  const value = code ?? "";
  return Object.hasOwn(table, value) ? t(table[value]!) : value;
}

export const taskStatusText = (status: string | null | undefined): string => wordsFor(STATUS_KEYS, status);
export const stopReasonText = (reason: string | null | undefined): string => wordsFor(STOP_KEYS, reason);
