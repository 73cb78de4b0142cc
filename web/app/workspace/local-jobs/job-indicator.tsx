/** The job in progress in the chat's status bar, with its cancel button. */
import { CircleStop } from "lucide-preact";
import { t } from "../../../lib/i18n/index.ts";
import type { LocalJobRunner } from "./runner.ts";
import "./local-jobs.css";

export function LocalJobIndicator({ runner }: { runner: LocalJobRunner }) {
  const job = runner.indicator.value;
  if (!job) return null;
  const requested = job.status === "cancel_requested";
  return (
    <span class="local-job" data-job-id={job.id}>
      <span class="local-job-status">{requested ? t("localCancelRequested") : t("jobsRunning")}</span>
      <button
        type="button"
        class="chat-bar-btn local-job-cancel"
        disabled={requested || runner.cancelBusy.value}
        onClick={() => void runner.cancelCurrent()}
      >
        <CircleStop size={14} aria-hidden="true" />
        {t("localCancelAction")}
      </button>
    </span>
  );
}
