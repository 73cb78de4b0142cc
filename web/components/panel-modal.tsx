/**
 * The full-window frame of the workspace's tool panels (editor, terminal, agents, help). It
 * renders nothing while closed, so a panel's content starts afresh on every opening. Escape
 * closes it, except while the focus is inside a terminal widget: there Escape belongs to the
 * program running in the terminal (an editor, a pager).
 */
import { createPortal, type ComponentChildren } from "preact";
import { useEffect, useRef } from "preact/hooks";
import { X } from "lucide-preact";
import "./widgets.css";

export interface PanelModalProps {
  title: ComponentChildren;
  open: boolean;
  onClose: () => void;
  /** Accessible name when the title is not plain text. */
  label?: string;
  children?: ComponentChildren;
}

/** Elements that hold a terminal emulator; the terminal panel marks its host with `data-terminal`. */
const TERMINAL_WIDGET = ".xterm, [data-terminal]";

/** Whether the keyboard focus is inside a terminal widget, where Escape is the program's key. */
export function focusInTerminal(active: Element | null = document.activeElement): boolean {
  return active instanceof Element && active.closest(TERMINAL_WIDGET) !== null;
}

export function PanelModal(props: PanelModalProps) {
  const onClose = useRef(props.onClose);
  onClose.current = props.onClose;
  useEffect(() => {
    if (!props.open) return;
    const onKey = (event: KeyboardEvent) => {
      // A dialog over the panel (a confirmation) takes its own Escape first and marks it handled.
      if (event.key !== "Escape" || event.defaultPrevented || focusInTerminal()) return;
      event.preventDefault();
      onClose.current();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [props.open]);
  if (!props.open) return null;
  return createPortal(
    <div
      class="panel-backdrop"
      onClick={(event) => {
        if (event.target === event.currentTarget) props.onClose();
      }}
    >
      <section
        class="panel-modal"
        role="dialog"
        aria-modal="true"
        aria-label={props.label ?? (typeof props.title === "string" ? props.title : undefined)}
      >
        <header class="panel-modal-head">
          <h2 class="panel-modal-title">{props.title}</h2>
          <button type="button" class="panel-modal-x" aria-label="Close" onClick={props.onClose}>
            <X size={18} aria-hidden />
          </button>
        </header>
        <div class="panel-modal-body">{props.children}</div>
      </section>
    </div>,
    document.body,
  );
}
