/**
 * One confirmation dialog at a time, asked for with a promise: `await confirmAction(text)` is
 * true when the user agreed. A second question while one is open answers the first with false,
 * so no caller is left waiting forever. The page renders `ConfirmHost` once.
 */
import { signal } from "@preact/signals";
import { useRef } from "preact/hooks";
import { t } from "../lib/i18n/index.ts";
import { BodyPortal } from "./dialog-frame.tsx";
import { useDialogLayer } from "./dialog-layer.ts";
import "./dialog.css";

export interface ConfirmOptions {
  /** A destructive action: red confirm button. On unless said otherwise. */
  danger?: boolean;
  /** Label of the confirm button; `deleteBtn` unless given. */
  confirmLabel?: string;
}

interface OpenConfirm {
  id: number;
  message: string;
  danger: boolean;
  confirmLabel: string | null;
  resolve: (answer: boolean) => void;
}

const current = signal<OpenConfirm | null>(null);
let nextId = 1;

export function confirmAction(message: string, options: ConfirmOptions = {}): Promise<boolean> {
  current.peek()?.resolve(false);
  return new Promise<boolean>((resolve) => {
    const entry: OpenConfirm = {
      id: nextId++,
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

/** The open question's dialog; its keys are live from the moment it is in the document. */
function ConfirmDialog(props: { open: OpenConfirm }) {
  const { open } = props;
  const card = useRef<HTMLDivElement>(null);
  useDialogLayer({
    card: () => card.current,
    onEscape: () => open.resolve(false),
    // Enter agrees only when the focus is on no control; on a button, Enter and Space press that
    // button (Cancel refuses, the confirm button agrees) through the browser's own activation.
    onEnter: (event) => {
      event.preventDefault();
      open.resolve(true);
    },
  });
  return (
    <BodyPortal>
      <div
        class="dialog-backdrop confirm-backdrop"
        onClick={(event) => {
          if (event.target === event.currentTarget) open.resolve(false);
        }}
      >
        <div
          ref={card}
          class="dialog-card confirm-card"
          role="alertdialog"
          aria-modal="true"
          tabIndex={-1}
          aria-label={open.message}
        >
          <p class="confirm-message">{open.message}</p>
          <div class="confirm-buttons">
            <button type="button" class="btn" onClick={() => open.resolve(false)}>
              {t("cancel")}
            </button>
            <button
              type="button"
              class={"btn " + (open.danger ? "btn-danger" : "btn-primary")}
              data-confirm="yes"
              onClick={() => open.resolve(true)}
            >
              {open.confirmLabel ?? t("deleteBtn")}
            </button>
          </div>
        </div>
      </div>
    </BodyPortal>
  );
}

export function ConfirmHost() {
  const open = current.value;
  // Keyed by the question, so a replacing question is a fresh layer with the focus on its card.
  return open ? <ConfirmDialog key={open.id} open={open} /> : null;
}
