/**
 * The bar above the input while a task is followed: progress, elapsed time, stop, resume for a
 * paused task and diagnosis; the loss of the connection replaces the progress text while it lasts.
 * After a task failed or was cancelled it offers to run the same request again.
 */
import { Spinner } from "../../../components/spinner.tsx";
import { connection } from "../../../lib/connection.ts";
import { formatDuration } from "../../../lib/format.ts";
import { t } from "../../../lib/i18n/index.ts";
import type { ChatStore } from "./chat-store.ts";
import { LocalJobIndicator, type LocalJobRunner } from "../local-jobs/index.ts";

const PAUSED = new Set(["paused_user", "paused_limit"]);

function RunAgainBar(props: { store: ChatStore }) {
  const { store } = props;
  const ended = store.ended.value;
  if (!ended || !ended.prompt) return null;
  return (
    <div class="chat-ended-bar">
      <span class="chat-status-line">{ended.status === "cancelled" ? t("taskCancelledMsg") : t("chatTaskFailedShort")}</span>
      <button type="button" class="chat-bar-btn" title={t("chatRunAgainHint")} disabled={store.busy.value} onClick={store.runAgain}>
        {"↻ " + t("chatRunAgain")}
      </button>
    </div>
  );
}

export function StatusBar(props: { store: ChatStore; onDiagnosis?: () => void; jobRunner?: LocalJobRunner | null }) {
  const { store } = props;
  if (!store.taskId.value) return <RunAgainBar store={store} />;
  const elapsed = store.elapsed.value;
  const stopping = store.stopping.value;
  const paused = PAUSED.has(store.taskStatus.value ?? "");
  const lost = connection.state.value !== "online" || store.streamLost.value;
  const line = lost ? t("chatConnectionLost") : paused ? t("chatTaskPaused") : store.statusLine.value || t("statusWorking");
  return (
    <div class={"chat-status-bar" + (lost ? " chat-status-lost" : "")} role="status">
      {!paused && <Spinner />}
      {elapsed !== null && <span class="chat-elapsed">{formatDuration(elapsed)}</span>}
      <span class="chat-status-line">{line}</span>
      {props.jobRunner && <LocalJobIndicator runner={props.jobRunner} />}
      {paused && (
        <button type="button" class="chat-bar-btn" title={t("chatResumeHint")} disabled={store.resuming.value} onClick={() => void store.resumeTask()}>
          {"▶ " + t("chatResume")}
        </button>
      )}
      <button type="button" class="chat-bar-btn chat-bar-stop" title={t("stopTaskHint")} disabled={stopping} onClick={() => void store.stopTask()}>
        {(stopping ? "⏳ " : "⏹ ") + t("stopTask")}
      </button>
      {!store.busy.value && props.onDiagnosis && (
        <button type="button" class="chat-bar-btn" title={t("diagTitle")} onClick={props.onDiagnosis}>
          {t("diagButton")}
        </button>
      )}
    </div>
  );
}
