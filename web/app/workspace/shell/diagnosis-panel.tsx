/**
 * Why the chat's current task stopped where it did: the verification, the stop reason with the
 * failing command, loop detection and the outcome. Shown only while the chat has a current task;
 * a result for a task that is no longer asked about is dropped.
 *
 * The panel does not block: it floats over the messages, inside the main area and above the
 * chat's bar, so the status bar with Stop stays in sight and in reach while it is open. Escape
 * closes it (after whatever nearer the focus wanted Escape, and never under a dialog).
 */
import type { TaskDiagnosis } from "@quorix/protocol";
import { X } from "lucide-preact";
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { dialogOpen } from "../../../components/dialog-layer.ts";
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

/** Room kept between the panel and what it must not cover, in pixels. */
const GAP_PX = 8;

/** Where the panel may lie: inside the main area, above the chat's bar (by their rectangles). */
export function panelBounds(
  main: { top: number; left: number; right: number } | null,
  bar: { top: number } | null,
  viewport: { width: number; height: number },
): { top: number; right: number; bottom: number; maxWidth: number } {
  const top = (main?.top ?? 0) + GAP_PX;
  const left = (main?.left ?? 0) + GAP_PX;
  const right = viewport.width - (main?.right ?? viewport.width) + GAP_PX;
  const bottom = bar ? viewport.height - bar.top + GAP_PX : GAP_PX;
  return { top, right, bottom, maxWidth: Math.max(0, viewport.width - left - right) };
}

/** Keeps the card within `panelBounds` while the window or the chat's bar changes size. */
function usePlacement(card: { current: HTMLElement | null }): void {
  useLayoutEffect(() => {
    const place = () => {
      const element = card.current;
      if (!element) return;
      const main = document.querySelector(".ws-main")?.getBoundingClientRect() ?? null;
      const bar = document.querySelector(".chat-bar")?.getBoundingClientRect() ?? null;
      const at = panelBounds(main, bar, { width: window.innerWidth, height: window.innerHeight });
      element.style.top = at.top + "px";
      element.style.right = at.right + "px";
      element.style.maxHeight = Math.max(120, window.innerHeight - at.top - at.bottom) + "px";
      element.style.maxWidth = at.maxWidth + "px";
    };
    place();
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(place);
    const bar = document.querySelector(".chat-bar");
    if (observer && bar) observer.observe(bar);
    window.addEventListener("resize", place);
    return () => {
      observer?.disconnect();
      window.removeEventListener("resize", place);
    };
  }, []);
}

export function DiagnosisPanel(props: { taskId: string; onClose: () => void }) {
  const [load, setLoad] = useState<Load>({ kind: "loading" });
  const card = useRef<HTMLElement>(null);
  usePlacement(card);

  // Opened by the person, it takes the focus, so the keys (Escape first) reach it at once.
  useEffect(() => card.current?.focus(), []);
  const onClose = useRef(props.onClose);
  onClose.current = props.onClose;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented || dialogOpen()) return;
      event.preventDefault();
      onClose.current();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, []);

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
    <section ref={card} class="diag-card" role="region" aria-label={t("diagTitle")} tabIndex={-1}>
      <div class="diag-head">
        <h2>{t("diagTitle")}</h2>
        <button type="button" class="ws-icon-btn" aria-label={t("diagnosisClose")} title={t("diagnosisClose")} onClick={props.onClose}>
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
    </section>
  );
}
