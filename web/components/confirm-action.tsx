/**
 * One confirmation dialog at a time, asked for with a promise: `await confirmAction(text)` is
 * true when the user agreed. A second question while one is open answers the first with false,
 * so no caller is left waiting forever. The page renders `ConfirmHost` once.
 */
import { signal } from "@preact/signals";
import { useEffect } from "preact/hooks";
import { t } from "../lib/i18n/index.ts";
import "./dialog.css";

export interface ConfirmOptions {
  /** A destructive action: red confirm button. On unless said otherwise. */
  danger?: boolean;
  /** Label of the confirm button; `deleteBtn` unless given. */
  confirmLabel?: string;
}

interface OpenConfirm {
  message: string;
  danger: boolean;
  confirmLabel: string | null;
  resolve: (answer: boolean) => void;
}

const current = signal<OpenConfirm | null>(null);

export function confirmAction(message: string, options: ConfirmOptions = {}): Promise<boolean> {
  current.peek()?.resolve(false);
  return new Promise<boolean>((resolve) => {
    const entry: OpenConfirm = {
      message,
      danger: options.danger ?? true,
      confirmLabel: options.confirmLabel ?? null,
      resolve: (answer) => {
        // Only the open question closes the dialog; an answer to a replaced one changes nothing.
        if (current.peek() === entry) current.value = null;
        resolve(answer);
      },
    };
    current.value = entry;
  });
}

export function ConfirmHost() {
  const open = current.value;
  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") open.resolve(false);
      else if (event.key === "Enter") {
        event.preventDefault();
        open.resolve(true);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open]);
  if (!open) return null;
  return (
    <div
      class="dialog-backdrop confirm-backdrop"
      onClick={(event) => {
        if (event.target === event.currentTarget) open.resolve(false);
      }}
    >
      <div class="dialog-card confirm-card" role="alertdialog" aria-modal="true" aria-label={open.message}>
        <p class="confirm-message">{open.message}</p>
        <div class="confirm-buttons">
          <button type="button" class="btn" onClick={() => open.resolve(false)}>
            {t("cancel")}
          </button>
          <button
            type="button"
            class={"btn " + (open.danger ? "btn-danger" : "btn-primary")}
            onClick={() => open.resolve(true)}
          >
            {open.confirmLabel ?? t("deleteBtn")}
          </button>
        </div>
      </div>
    </div>
  );
}
