/**
 * The limits dock over the bottom right of the main area: how much of the short usage window is
 * left, and on a click a small popup with the rings, the reset time and the way to the full
 * limits and plan dialog.
 */
import { Zap } from "lucide-preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { t } from "../../../../lib/i18n/index.ts";
import { remainingPercents } from "../../../../components/usage-math.ts";
import { UsageRing } from "../../../../components/usage-ring.tsx";
import { dockPercent, resetClock, windowLabelKey, type DockLimits } from "./dock-figures.ts";
import { useLimitsPoll } from "./limits-poll.ts";
// The rings' own styles live with the limits dialog that draws them too.
import "../../../../components/limits-dialog.css";
import "./limits-dock.css";

function DockPopup(props: { info: DockLimits | null; percent: number; onOpenFull: () => void }) {
  const { info } = props;
  const reset = resetClock(info, props.percent);
  return (
    <div class="limits-popup" role="dialog" aria-label={t("limitsTitle")}>
      <h3 class="limits-popup-title">{t("limitsTitle")}</h3>
      {info && (
        <div class="limits-popup-rings">
          <UsageRing percent={remainingPercents(info).short} label={t(windowLabelKey(info))} />
          <UsageRing percent={remainingPercents(info).week} label={t("limitsDockWeek")} />
        </div>
      )}
      {reset !== "" && <p class="limits-popup-reset">{"→ " + reset}</p>}
      <button type="button" class="btn btn-primary limits-popup-full" onClick={props.onOpenFull}>
        {t("limitsTitle")}
      </button>
    </div>
  );
}

export function LimitsDock(props: { onOpenFull: () => void }) {
  const info = useLimitsPoll();
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const percent = dockPercent(info);

  useEffect(() => {
    if (!open) return;
    const onDown = (event: PointerEvent) => {
      if (!(event.target instanceof Node) || !box.current?.contains(event.target)) setOpen(false);
    };
    document.addEventListener("pointerdown", onDown, true);
    return () => document.removeEventListener("pointerdown", onDown, true);
  }, [open]);

  return (
    <div class="limits-dock" ref={box}>
      {open && (
        <DockPopup
          info={info}
          percent={percent}
          onOpenFull={() => {
            setOpen(false);
            props.onOpenFull();
          }}
        />
      )}
      <button
        type="button"
        class={"limits-dock-btn" + (info?.limits_exhausted === true ? " limits-dock-out" : "")}
        title={t("limitsTitle")}
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        <Zap size={13} aria-hidden="true" />
        {/* Before the first answer nothing is known: a dash, not a "0 %" that reads as spent. */}
        <span class="limits-dock-text">{`${t(windowLabelKey(info))}: ${t("limitsDockRemaining")} ${info ? `${percent}%` : "—"}`}</span>
      </button>
    </div>
  );
}
