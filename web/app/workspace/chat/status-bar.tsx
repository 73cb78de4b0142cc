/** The bar above the input while a task is current: progress, elapsed time, stop and diagnosis. */
import { Spinner } from "../../../components/spinner.tsx";
import { formatDuration } from "../../../lib/format.ts";
import { t } from "../../../lib/i18n/index.ts";
import type { ChatStore } from "./chat-store.ts";
import { LocalJobIndicator, type LocalJobRunner } from "../local-jobs/index.ts";

export function StatusBar(props: { store: ChatStore; onDiagnosis?: () => void; jobRunner?: LocalJobRunner | null }) {
  const { store } = props;
  if (!store.taskId.value) return null;
  const elapsed = store.elapsed.value;
  const stopping = store.stopping.value;
  return (
    <div class="chat-status-bar" role="status">
      <Spinner />
      {elapsed !== null && <span class="chat-elapsed">{formatDuration(elapsed)}</span>}
      <span class="chat-status-line">{store.statusLine.value || t("statusWorking")}</span>
      {props.jobRunner && <LocalJobIndicator runner={props.jobRunner} />}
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
