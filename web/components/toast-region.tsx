/**
 * The notification region of the frame: draws the shared toast list at the bottom right and
 * runs each toast's timer. A timer waits while the pointer is over its toast or the toast holds
 * the focus, so a toast being read or acted on never vanishes under the user.
 */
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { BellRing, CircleCheck, CircleX, Info, TriangleAlert, X } from "lucide-preact";
import { t } from "../lib/i18n/index.ts";
import { TOAST_DURATION, toastStore, type Toast, type ToastKind, type ToastStore } from "./toast-store.ts";
import "./toasts.css";

const MARKS: Readonly<Record<ToastKind, typeof Info>> = {
  success: CircleCheck,
  info: Info,
  warning: TriangleAlert,
  error: CircleX,
  action: BellRing,
};

function ToastCard(props: { toast: Toast; store: ToastStore }) {
  const { toast, store } = props;
  const ref = useRef<HTMLDivElement>(null);
  const [hovered, setHovered] = useState(false);
  const [focused, setFocused] = useState(false);

  // Native listeners: focusin/focusout bubble from the buttons inside the card.
  useEffect(() => {
    const card = ref.current;
    if (!card) return;
    const enter = () => setHovered(true);
    const leave = () => setHovered(false);
    const focusIn = () => setFocused(true);
    const focusOut = (event: FocusEvent) => {
      if (!(event.relatedTarget instanceof Node && card.contains(event.relatedTarget))) setFocused(false);
    };
    card.addEventListener("pointerenter", enter);
    card.addEventListener("pointerleave", leave);
    card.addEventListener("focusin", focusIn);
    card.addEventListener("focusout", focusOut);
    return () => {
      card.removeEventListener("pointerenter", enter);
      card.removeEventListener("pointerleave", leave);
      card.removeEventListener("focusin", focusIn);
      card.removeEventListener("focusout", focusOut);
    };
  }, []);

  // Restarts from the full time whenever the toast is raised again or a pause ends.
  const paused = hovered || focused;
  useEffect(() => {
    if (paused || toast.leaving) return;
    const timer = setTimeout(() => store.close(toast.id), TOAST_DURATION[toast.kind]);
    return () => clearTimeout(timer);
  }, [toast.stamp, paused, toast.leaving]);

  const error = toast.kind === "error";
  const Mark = MARKS[toast.kind];
  return (
    <div
      ref={ref}
      class={"toast toast-kind-" + toast.kind + (toast.leaving ? " toast-leaving" : "")}
      role={error ? "alert" : "status"}
      aria-live={error ? "assertive" : "polite"}
      aria-atomic="true"
      data-toast-id={toast.id}
    >
      <span class="toast-mark" aria-hidden="true">
        <Mark size={18} />
      </span>
      <span class="toast-text">
        {toast.text}
        {toast.count > 1 ? " ×" + toast.count : ""}
      </span>
      {toast.actionLabel && toast.action ? (
        <button
          type="button"
          class="toast-action-button"
          onClick={() => {
            toast.action?.();
            store.close(toast.id);
          }}
        >
          {toast.actionLabel}
        </button>
      ) : null}
      <button type="button" class="toast-close" aria-label={t("toastClose")} onClick={() => store.close(toast.id)}>
        <X size={16} aria-hidden="true" />
      </button>
    </div>
  );
}

export function ToastRegion(props: { store?: ToastStore }) {
  const store = props.store ?? toastStore;

  // A layout effect: live in the same task as the region's first draw, so no Escape is lost. An
  // Escape an open dialog has taken (it prevents the default) closes that dialog, not a toast.
  useLayoutEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape" && !event.defaultPrevented) store.closeNewest();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [store]);

  return (
    <section class="toast-region" aria-label={t("toastRegion")}>
      {store.toasts.value.map((toast) => (
        <ToastCard key={toast.id} toast={toast} store={store} />
      ))}
    </section>
  );
}
