/**
 * The notification list every screen shares. Screens raise toasts with `showToast`; the region
 * of the frame draws them and runs their timers.
 *
 * The list is a signal that is replaced as a whole on every change, so every subscriber sees
 * one consistent list. Repeats of the same kind and text are folded into the visible toast and
 * counted, but a burst within 500 ms counts once, so a failing loop does not spin the counter.
 */
import { signal, type Signal } from "@preact/signals";

export type ToastKind = "success" | "info" | "warning" | "error" | "action";

/** How long each kind stays on screen, in milliseconds. */
export const TOAST_DURATION: Readonly<Record<ToastKind, number>> = {
  success: 2000,
  info: 2500,
  warning: 3500,
  error: 4000,
  action: 6000,
};

/** Repeats closer together than this are not counted again. */
export const REPEAT_WINDOW_MS = 500;
/** Only the newest toasts stay; older ones vanish at once. */
export const MAX_VISIBLE_TOASTS = 3;
/** Length of the closing fade. */
export const TOAST_FADE_MS = 220;

export interface ToastOptions {
  actionLabel?: string;
  action?: () => void;
}

export interface Toast {
  id: number;
  kind: ToastKind;
  text: string;
  /** How many times it was raised. */
  count: number;
  /** Changes whenever the toast is raised again, which restarts its timer. */
  stamp: number;
  actionLabel?: string;
  action?: () => void;
  /** Fading out; removed once the fade has run. */
  leaving: boolean;
}

export interface ToastStore {
  readonly toasts: Signal<readonly Toast[]>;
  /** Shows a toast (or counts a repeat of a visible one) and returns its id. */
  show(text: string, kind?: ToastKind, options?: ToastOptions): number;
  /** Fades the toast out, then removes it; at once when `instant`. */
  close(id: number, instant?: boolean): void;
  /** Removes the toast at once. */
  dismiss(id: number): void;
  /** Closes the newest toast; false when there was none. */
  closeNewest(instant?: boolean): boolean;
}

function prefersReducedMotion(): boolean {
  try {
    return typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;
  } catch {
    return false;
  }
}

export function createToastStore(now: () => number = Date.now): ToastStore {
  const toasts = signal<readonly Toast[]>([]);
  let nextId = 1;
  let nextStamp = 1;
  // When each kind-and-text pair was last counted, so that bursts fold into one count.
  const lastCounted = new Map<string, number>();
  const pairKey = (kind: ToastKind, text: string) => kind + "\u0000" + text;

  const replace = (id: number, change: (toast: Toast) => Toast) => {
    toasts.value = toasts.value.map((toast) => (toast.id === id ? change(toast) : toast));
  };

  const dismiss = (id: number) => {
    if (toasts.value.some((toast) => toast.id === id)) {
      toasts.value = toasts.value.filter((toast) => toast.id !== id);
    }
  };

  const close = (id: number, instant = false) => {
    const toast = toasts.value.find((item) => item.id === id);
    if (!toast) return;
    if (instant || prefersReducedMotion()) {
      dismiss(id);
      return;
    }
    if (toast.leaving) return;
    replace(id, (item) => ({ ...item, leaving: true }));
    setTimeout(() => dismiss(id), TOAST_FADE_MS);
  };

  const show = (text: string, kind: ToastKind = "info", options: ToastOptions = {}): number => {
    const key = pairKey(kind, text);
    const at = now();
    const visible = toasts.value.find((toast) => !toast.leaving && toast.kind === kind && toast.text === text);
    if (visible) {
      const last = lastCounted.get(key);
      if (last === undefined || at - last >= REPEAT_WINDOW_MS) {
        lastCounted.set(key, at);
        replace(visible.id, (toast) => ({ ...toast, count: toast.count + 1, stamp: nextStamp++ }));
      }
      return visible.id;
    }
    lastCounted.set(key, at);
    const toast: Toast = {
      id: nextId++,
      kind,
      text,
      count: 1,
      stamp: nextStamp++,
      actionLabel: options.actionLabel,
      action: options.action,
      leaving: false,
    };
    toasts.value = [...toasts.value, toast].slice(-MAX_VISIBLE_TOASTS);
    return toast.id;
  };

  const closeNewest = (instant = false): boolean => {
    const newest = [...toasts.value].reverse().find((toast) => !toast.leaving);
    if (!newest) return false;
    close(newest.id, instant);
    return true;
  };

  return { toasts, show, close, dismiss, closeNewest };
}

/** The page's one notification list. */
export const toastStore: ToastStore = createToastStore();

/** Shows a notification; returns its id. See `ToastStore.show`. */
export function showToast(text: string, kind: ToastKind = "info", options?: ToastOptions): number {
  return toastStore.show(text, kind, options);
}

/** Removes a notification at once. */
export function dismissToast(id: number): void {
  toastStore.dismiss(id);
}

/** Removes the newest notification at once; false when there was none. */
export function dismissNewestToast(): boolean {
  return toastStore.closeNewest(true);
}
