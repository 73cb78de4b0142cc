import { defineTexts } from "./define.ts";

/**
 * Words for the codes a task reports about itself (its status and why it stopped), so that no
 * screen shows a bare code. A code without a text here is shown as the service sent it.
 */
export const taskWordsTexts = defineTexts({
  ru: {
    taskStatusQueued: "в очереди",
    taskStatusScheduled: "запланирована",
    taskStatusRunning: "выполняется",
    taskStatusPausedUser: "приостановлена вами",
    taskStatusPausedLimit: "приостановлена: исчерпан лимит",
    taskStatusDone: "выполнена",
    taskStatusFailed: "завершилась с ошибкой",
    taskStatusCancelled: "остановлена",
    taskStopCompleted: "задача выполнена",
    taskStopCancelledByUser: "остановлена вами",
    taskStopVerificationFailed: "проверка не прошла",
    taskStopInternalError: "внутренняя ошибка сервиса",
    diagExit: "код выхода",
    diagReasoningTokens: "токенов на рассуждения",
  },
  en: {
    taskStatusQueued: "queued",
    taskStatusScheduled: "scheduled",
    taskStatusRunning: "running",
    taskStatusPausedUser: "paused by you",
    taskStatusPausedLimit: "paused: the limit is used up",
    taskStatusDone: "done",
    taskStatusFailed: "ended with an error",
    taskStatusCancelled: "stopped",
    taskStopCompleted: "task completed",
    taskStopCancelledByUser: "stopped by you",
    taskStopVerificationFailed: "the check failed",
    taskStopInternalError: "an internal service error",
    diagExit: "exit code",
    diagReasoningTokens: "reasoning tokens",
  },
});
