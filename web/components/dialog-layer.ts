/**
 * The keys of open dialogs. Every open dialog is a layer on one stack; one listener on the
 * document hands Escape, Enter and Tab to the topmost layer only, so Escape in a confirmation
 * over the limits dialog closes the confirmation and leaves the limits dialog open.
 *
 * Layers register in a layout effect, which runs in the same task in which the dialog's nodes
 * enter the document: a key pressed the moment a dialog appears reaches it. (A plain effect runs
 * after the next paint, and on a busy machine that is long enough to lose a key.)
 */
import { useLayoutEffect, useRef } from "preact/hooks";

export interface DialogLayer {
  /** The dialog's card: focus moves into it on open and Tab stays inside it. */
  card: () => HTMLElement | null;
  onEscape: () => void;
  /** Enter while the focus is on no control (the card itself, or the page). */
  onEnter?: (event: KeyboardEvent) => void;
}

const stack: DialogLayer[] = [];

/** Whether any dialog is open; the toasts' Escape waits until none is. */
export function dialogOpen(): boolean {
  return stack.length > 0;
}

const CONTROLS = "a[href], button, input, select, textarea, summary, [contenteditable], [tabindex]:not([tabindex='-1'])";

/** Whether Enter or Space on this element already does something of its own. */
export function isControl(element: Element | null): boolean {
  if (!element || element === document.body || element === document.documentElement) return false;
  return element.matches(CONTROLS) || element.getAttribute("role") === "button";
}

function focusables(card: HTMLElement): HTMLElement[] {
  return [...card.querySelectorAll<HTMLElement>(CONTROLS)].filter(
    (node) => !node.hasAttribute("disabled") && node.getAttribute("tabindex") !== "-1",
  );
}

function onKey(event: KeyboardEvent): void {
  const top = stack[stack.length - 1];
  if (!top || event.defaultPrevented) return;
  if (event.key === "Escape") {
    event.preventDefault();
    top.onEscape();
  } else if (event.key === "Enter" && top.onEnter && !isControl(document.activeElement)) {
    top.onEnter(event);
  } else if (event.key === "Tab") {
    // Keeps the focus among the dialog's own controls while the page behind is covered.
    const card = top.card();
    if (!card) return;
    const items = focusables(card);
    if (items.length === 0) return;
    const first = items[0]!;
    const last = items[items.length - 1]!;
    const active = document.activeElement;
    const inside = active instanceof Node && card.contains(active);
    if (event.shiftKey && (active === first || !inside)) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && (active === last || !inside)) {
      event.preventDefault();
      first.focus();
    }
  }
}

function push(layer: DialogLayer): void {
  if (stack.length === 0) document.addEventListener("keydown", onKey);
  stack.push(layer);
}

function pop(layer: DialogLayer): void {
  const at = stack.indexOf(layer);
  if (at >= 0) stack.splice(at, 1);
  if (stack.length === 0) document.removeEventListener("keydown", onKey);
}

/**
 * Makes the calling dialog the topmost layer while it is mounted: moves the focus onto its card
 * (not onto a button, so a stray Enter does not press one), and gives the focus back to where it
 * was when the dialog closes.
 */
export function useDialogLayer(layer: DialogLayer): void {
  // The latest callbacks, so that callers can pass fresh closures on every draw.
  const latest = useRef(layer);
  latest.current = layer;
  useLayoutEffect(() => {
    const entry: DialogLayer = {
      card: () => latest.current.card(),
      onEscape: () => latest.current.onEscape(),
      onEnter: (event) => latest.current.onEnter?.(event),
    };
    const before = document.activeElement;
    push(entry);
    const card = entry.card();
    if (card && !(document.activeElement instanceof Node && card.contains(document.activeElement))) {
      card.focus({ preventScroll: true });
    }
    return () => {
      pop(entry);
      // Back to the opener, unless the focus has already gone somewhere else on purpose.
      const now = document.activeElement;
      const lost = !now || now === document.body || !now.isConnected || (card?.contains(now) ?? false);
      if (lost && before instanceof HTMLElement && before.isConnected) before.focus({ preventScroll: true });
    };
  }, []);
}
