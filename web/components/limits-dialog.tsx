/**
 * The limits and plan dialog: what is left of the current usage windows, when they reset, and
 * a way to buy a bigger plan without leaving the application. Opened by the site header's logo
 * and by the workspace's plan chip and limits dock.
 */
import { useEffect, useState } from "preact/hooks";
import { ArrowUpCircle } from "lucide-preact";
import { api } from "../lib/api.ts";
import { t } from "../lib/i18n/index.ts";
import { planNameOf } from "../lib/plan-name.ts";
import { readableErrorText } from "../lib/error-message.ts";
import { formatDateTime, formatNumber } from "../lib/format.ts";
import type { LimitsInfo } from "@quorix/protocol";
import { DialogFrame } from "./dialog-frame.tsx";
import { LogoMark } from "./logo.tsx";
import { PlanPicker } from "./plan-picker.tsx";
import { UsageRing } from "./usage-ring.tsx";
import { remainingPercents, type UsageCounters } from "./usage-math.ts";
import "./limits-dialog.css";

type Limits = Partial<Omit<LimitsInfo, "pct_left">> & UsageCounters;

/** The two rings: the short window (5 h or a day) and the week. */
export function UsageRings(props: { info: Limits }) {
  const left = remainingPercents(props.info);
  const shortLabel = (props.info.window_hours ?? 0) > 0 ? t("limitsDock5h") : t("limitsDockDay");
  return (
    <div class="usage-rings">
      <UsageRing percent={left.short} label={shortLabel} />
      <UsageRing percent={left.week} label={t("limitsDockWeek")} />
    </div>
  );
}

export function LimitsDialog(props: { onClose: () => void }) {
  const [info, setInfo] = useState<Limits | null>(null);
  const [error, setError] = useState("");
  const [view, setView] = useState<"limits" | "plans">("limits");
  const [notice, setNotice] = useState("");
  // Bumped to load the limits again after a plan was paid.
  const [loads, setLoads] = useState(0);

  useEffect(() => {
    let live = true;
    setError("");
    api.get<Limits>("/limits/me").then(
      (answer) => live && setInfo(answer),
      (err) => live && setError(readableErrorText(err)),
    );
    return () => {
      live = false;
    };
  }, [loads]);

  const title = (
    <>
      <LogoMark size={30} />
      {t("limitsTitle")}
    </>
  );

  return (
    <DialogFrame title={title} label={t("limitsTitle")} onClose={props.onClose}>
      {view === "plans" ? (
        <PlanPicker
          onCancel={() => setView("limits")}
          onPaid={(code) => {
            setView("limits");
            setNotice(t("planPickerDone") + " · " + code);
            setLoads((n) => n + 1);
          }}
        />
      ) : (
        <div class="limits-view">
          {notice ? <p class="limits-notice">{notice}</p> : null}
          {error ? <p class="error-line">{error}</p> : null}
          {!info && !error ? <p class="muted">...</p> : null}
          {info ? (
            <>
              <div class="limits-chips">
                <span class="chip">{t("plan") + ": " + planNameOf(typeof info.plan_code === "string" ? info.plan_code : "")}</span>
                {info.limits_exhausted ? <span class="chip chip-warn">{t("exhausted")}</span> : null}
              </div>
              <UsageRings info={info} />
              <p class="limits-reset">{t("nextReset") + ": " + formatDateTime(typeof info.next_reset === "string" ? info.next_reset : null)}</p>
              {(info.paused_tasks ?? 0) > 0 ? (
                <p class="limits-paused">{t("pausedTasks") + ": " + formatNumber(info.paused_tasks ?? 0)}</p>
              ) : null}
            </>
          ) : null}
          <button
            type="button"
            class="btn btn-primary btn-block"
            onClick={() => {
              setNotice("");
              setView("plans");
            }}
          >
            <ArrowUpCircle size={18} aria-hidden="true" />
            {t("upgradePlan")}
          </button>
          <p class="muted limits-hint">{t("planPickerShortHint")}</p>
        </div>
      )}
    </DialogFrame>
  );
}
