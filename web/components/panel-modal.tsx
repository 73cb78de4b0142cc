/**
 * The full-window frame of the workspace's tool panels (editor, terminal, agents, help). It
 * renders nothing while closed, so a panel's content starts afresh on every opening. Escape
 * closes it, except while the focus is inside a terminal widget: there Escape belongs to the
 * program running in the terminal (an editor, a pager).
 */
import { createPortal, type ComponentChildren } from "preact";
import { useRef } from "preact/hooks";
import { X } from "lucide-preact";
import { t } from "../lib/i18n/index.ts";
import { useDialogLayer } from "./dialog-layer.ts";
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
  if (!props.open) return null;
  return createPortal(<OpenPanel {...props} />, document.body);
}

/**
 * The open frame. It is a layer of the dialog stack from the moment it is in the document, so a
 * key pressed as the panel appears reaches it, and a confirmation over it takes Escape first.
 */
function OpenPanel(props: PanelModalProps) {
  const card = useRef<HTMLElement>(null);
  useDialogLayer({
    card: () => card.current,
    onEscape: () => {
      if (!focusInTerminal()) props.onClose();
    },
  });
  return (
    <div
      class="panel-backdrop"
      onClick={(event) => {
        if (event.target === event.currentTarget) props.onClose();
      }}
    >
      <section
        ref={card}
        class="panel-modal"
        role="dialog"
        aria-modal="true"
        tabIndex={-1}
        aria-label={props.label ?? (typeof props.title === "string" ? props.title : undefined)}
      >
        <header class="panel-modal-head">
          <h2 class="panel-modal-title">{props.title}</h2>
          <button type="button" class="panel-modal-x" aria-label={t("dialogClose")} title={t("dialogClose")} onClick={props.onClose}>
            <X size={18} aria-hidden />
          </button>
        </header>
        <div class="panel-modal-body">{props.children}</div>
      </section>
    </div>
  );
}
