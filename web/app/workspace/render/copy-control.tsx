/**
 * The copy button of messages (icon form) and code blocks (labelled form), with its own tooltip.
 * The tooltip is drawn in the page body so that scrolling containers never clip it.
 */
import { render } from "preact";
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { Check, Copy, X } from "lucide-preact";
import { t } from "../../../lib/i18n/index.ts";
import { showToast } from "../../../components/toast-store.ts";
import { copyText } from "./copy-text.ts";

export type CopyState = "idle" | "success" | "error";

/** How long the result stays before the control is idle again. */
export const COPY_SUCCESS_MS = 1500;
export const COPY_ERROR_MS = 3000;
/** Pointer hover shows the tooltip after this pause. */
export const TOOLTIP_DELAY_MS = 400;
const TOOLTIP_GAP_PX = 8;
const TOOLTIP_EDGE_PX = 4;

export interface CopyControlProps {
  text: string;
  /** What the control does, shown as its tooltip and accessible name while idle. */
  label: string;
  form: "icon" | "labelled";
  /** Runs after a failed copy, e.g. selecting the text for copying by hand. */
  onFailure?: () => void;
}

/** Centred above the control, or below it when above would touch the window's top. */
export function tooltipPosition(control: DOMRect, tip: { width: number; height: number }): { left: number; top: number } {
  const left = control.left + control.width / 2 - tip.width / 2;
  const above = control.top - TOOLTIP_GAP_PX - tip.height;
  const top = above < TOOLTIP_EDGE_PX ? control.bottom + TOOLTIP_GAP_PX : above;
  return { left: Math.max(TOOLTIP_EDGE_PX, left), top };
}

function TooltipBox({ anchor, text }: { anchor: HTMLElement; text: string }) {
  const ref = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  useLayoutEffect(() => {
    const tip = ref.current;
    if (!tip) return;
    setPlace(tooltipPosition(anchor.getBoundingClientRect(), { width: tip.offsetWidth, height: tip.offsetHeight }));
  }, [anchor, text]);
  return (
    <div
      ref={ref}
      role="tooltip"
      class="rd-tooltip"
      style={place ? { left: place.left + "px", top: place.top + "px" } : { visibility: "hidden", left: "0", top: "0" }}
    >
      {text}
    </div>
  );
}

/**
 * The tooltip lives in its own root in the page body, so no scrolling card clips it; a separate
 * root instead of a portal keeps the compatibility layer (and its cost on every element) out.
 */
function Tooltip({ anchor, text }: { anchor: HTMLElement; text: string }) {
  const host = useRef<HTMLDivElement | null>(null);
  useLayoutEffect(() => {
    const element = document.createElement("div");
    document.body.appendChild(element);
    host.current = element;
    return () => {
      render(null, element);
      element.remove();
      host.current = null;
    };
  }, []);
  useLayoutEffect(() => {
    if (host.current) render(<TooltipBox anchor={anchor} text={text} />, host.current);
  });
  return null;
}

export function CopyControl({ text, label, form, onFailure }: CopyControlProps) {
  const [state, setState] = useState<CopyState>("idle");
  const [tipShown, setTipShown] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const hoverTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const resetTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const alive = useRef(true);

  const clearHover = () => {
    if (hoverTimer.current) clearTimeout(hoverTimer.current);
    hoverTimer.current = null;
  };
  useEffect(
    () => () => {
      alive.current = false;
      clearHover();
      if (resetTimer.current) clearTimeout(resetTimer.current);
    },
    [],
  );

  const empty = text === "";
  const stateLabel = empty ? t("copyNothing") : state === "success" ? t("copied") : state === "error" ? t("copyFailed") : label;

  const hideTip = () => {
    clearHover();
    setTipShown(false);
  };

  const onClick = async (event: MouseEvent) => {
    // The control sits on cards and summaries that react to clicks of their own.
    event.stopPropagation();
    event.preventDefault();
    hideTip();
    if (empty) return;
    const result = await copyText(text);
    if (!alive.current) return;
    if (resetTimer.current) clearTimeout(resetTimer.current);
    if (result === "ok") {
      setState("success");
      showToast(t("copied"), "success");
      resetTimer.current = setTimeout(() => setState("idle"), COPY_SUCCESS_MS);
    } else {
      setState("error");
      showToast(t("copyFailedHint"), "error");
      onFailure?.();
      resetTimer.current = setTimeout(() => setState("idle"), COPY_ERROR_MS);
    }
  };

  const onFocus = () => {
    let visible = false;
    try {
      visible = button.current?.matches(":focus-visible") ?? false;
    } catch {
      visible = false;
    }
    if (visible) setTipShown(true);
  };

  const Icon = state === "success" ? Check : state === "error" ? X : Copy;
  return (
    <>
      <button
        ref={button}
        type="button"
        class={`rd-copy rd-copy-${form} rd-copy-${state}`}
        aria-label={stateLabel}
        aria-disabled={empty ? "true" : undefined}
        onClick={onClick}
        onPointerEnter={() => {
          clearHover();
          hoverTimer.current = setTimeout(() => setTipShown(true), TOOLTIP_DELAY_MS);
        }}
        onPointerLeave={hideTip}
        onPointerDown={hideTip}
        onFocus={onFocus}
        onBlur={hideTip}
      >
        <Icon size={form === "icon" ? 15 : 13} aria-hidden="true" />
        {form === "labelled" && (
          <span>{state === "success" ? t("copied") : state === "error" ? t("copyFailed") : t("copyCode")}</span>
        )}
      </button>
      {tipShown && state === "idle" && button.current && <Tooltip anchor={button.current} text={stateLabel} />}
    </>
  );
}
