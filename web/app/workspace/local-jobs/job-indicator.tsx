/** The job in progress in the chat's status bar, with its cancel button. */
import { CircleStop } from "lucide-preact";
import { t } from "../../../lib/i18n/index.ts";
import type { LocalJobRunner } from "./runner.ts";
import "./local-jobs.css";

export function LocalJobIndicator({ runner }: { runner: LocalJobRunner }) {
  const job = runner.indicator.value;
  if (!job) return null;
  const requested = job.status === "cancel_requested";
  // The status line beside it already says what runs; the indicator adds only the way to stop it,
  // and says so once a cancel is on its way.
  return (
    <span class="local-job" data-job-id={job.id}>
      {requested && <span class="local-job-status">{t("localCancelRequested")}</span>}
      <button
        type="button"
        class="chat-bar-btn local-job-cancel"
        title={t("jobsCancelHint")}
        disabled={requested || runner.cancelBusy.value}
        onClick={() => void runner.cancelCurrent()}
      >
        <CircleStop size={14} aria-hidden="true" />
        {t("localCancelAction")}
      </button>
    </span>
  );
}
