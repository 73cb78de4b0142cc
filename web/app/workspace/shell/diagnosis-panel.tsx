/**
 * Why the chat's current task stopped where it did: the verification, the stop reason with the
 * failing command, loop detection and the outcome. Shown only while the chat has a current task;
 * a result for a task that is no longer asked about is dropped.
 */
import type { TaskDiagnosis } from "@quorix/protocol";
import { X } from "lucide-preact";
import { useEffect, useState } from "preact/hooks";
import { api } from "../../../lib/api.ts";
import { t } from "../../../lib/i18n/index.ts";
import { formatNumber } from "../../../lib/format.ts";
import { stopReasonText, taskStatusText } from "../../../lib/task-words.ts";
import "./diagnosis-panel.css";

type Load = { kind: "loading" } | { kind: "failed" } | { kind: "ready"; diagnosis: TaskDiagnosis };

const exitText = (code: number | null | undefined) => (typeof code === "number" ? String(code) : "?");

export function DiagnosisBody(props: { diagnosis: TaskDiagnosis }) {
  const d = props.diagnosis;
  const check = d.verification;
  const detail = d.stop_reason_detail;
  const calls = d.calls;
  return (
    <div class="diag-sections">
      <section>
        <h3>{t("diagCheck")}</h3>
        {check?.command ? (
          <p class={"diag-mono " + (check.passed === true ? "diag-ok" : "diag-bad")}>
            {check.command} · {t("diagExit")} {exitText(check.exit_code)}
          </p>
        ) : (
          <p class="ws-muted">{t("diagNoCheck")}</p>
        )}
      </section>
      <section>
        <h3>{t("diagStop")}</h3>
        <p>
          {stopReasonText(d.stop_reason) || t("diagNoStop")}
          {detail?.decision_reason ? " · " + detail.decision_reason : ""}
        </p>
        {detail?.command && (
          <p class="diag-mono">
            {detail.command} · {t("diagExit")} {exitText(detail.exit_code)}
            {detail.retries_used ? ` · ${t("diagRetries")} ${detail.retries_used}` : ""}
          </p>
        )}
        {detail?.stderr_first_1kb && <pre class="diag-stderr">{detail.stderr_first_1kb}</pre>}
      </section>
      <section>
        <h3>{t("diagDoom")}</h3>
        <p>
          {t("diagDoomHits")}: {d.doom_loop_hits ?? 0}
        </p>
      </section>
      <section>
        <h3>{t("diagOutcome")}</h3>
        <p>{d.finish_summary || taskStatusText(d.status)}</p>
        {calls?.total ? (
          <p class="ws-muted">
            {t("diagCalls")}: {calls.total} · {t("diagEmpty")}: {calls.empty ?? 0}
            {(calls.reasoning_tokens ?? 0) > 0 ? ` · ${t("diagReasoningTokens")}: ${formatNumber(calls.reasoning_tokens ?? 0)}` : ""}
          </p>
        ) : null}
      </section>
    </div>
  );
}

export function DiagnosisPanel(props: { taskId: string; onClose: () => void }) {
  const [load, setLoad] = useState<Load>({ kind: "loading" });
  useEffect(() => {
    let live = true;
    setLoad({ kind: "loading" });
    api.get<TaskDiagnosis>(`/tasks/${encodeURIComponent(props.taskId)}/diagnosis`).then(
      (diagnosis) => live && setLoad({ kind: "ready", diagnosis: diagnosis ?? {} }),
      () => live && setLoad({ kind: "failed" }),
    );
    return () => {
      live = false;
    };
  }, [props.taskId]);
  return (
    <div
      class="diag-backdrop"
      onClick={(event) => {
        if (event.target === event.currentTarget) props.onClose();
      }}
    >
      <div class="diag-card" role="dialog" aria-modal="true" aria-label={t("diagTitle")}>
        <div class="diag-head">
          <h2>{t("diagTitle")}</h2>
          <button type="button" class="ws-icon-btn" aria-label={t("dialogClose")} title={t("dialogClose")} onClick={props.onClose}>
            <X size={16} aria-hidden />
          </button>
        </div>
        {load.kind === "loading" && <p class="ws-muted">…</p>}
        {load.kind === "failed" && (
          <p class="error-line" role="alert">
            {t("diagUnavailable")}
          </p>
        )}
        {load.kind === "ready" && <DiagnosisBody diagnosis={load.diagnosis} />}
      </div>
    </div>
  );
}
