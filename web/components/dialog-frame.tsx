/**
 * The centred dialog card shared by the site and the workspace: a dimmed backdrop that closes it
 * when clicked, a title row with a close button, a scrolling body and an optional footer.
 *
 * The dialog is drawn into `document.body`, never inside the element that opened it: an opener
 * with a `backdrop-filter`, `transform` or `filter` (the sticky site header has one) becomes the
 * containing block of fixed elements, which would shrink the backdrop to the opener's box.
 */
import { createPortal, type ComponentChildren } from "preact";
import { useRef } from "preact/hooks";
import { X } from "lucide-preact";
import { t } from "../lib/i18n/index.ts";
import { useDialogLayer } from "./dialog-layer.ts";
import "./dialog.css";

export interface DialogFrameProps {
  title: ComponentChildren;
  onClose: () => void;
  /** 48 rem instead of 32 rem. */
  wide?: boolean;
  /** Accessible name when the title is not plain text. */
  label?: string;
  /** Extra class names of the card. */
  class?: string;
  /** Drawn under the scrolling body, always visible. */
  footer?: ComponentChildren;
  children?: ComponentChildren;
}

/** Draws `children` at the end of the page's body, outside every containing block. */
export function BodyPortal(props: { children?: ComponentChildren }) {
  return createPortal(<>{props.children}</>, document.body);
}

export function DialogFrame(props: DialogFrameProps) {
  const card = useRef<HTMLDivElement>(null);
  useDialogLayer({ card: () => card.current, onEscape: props.onClose });
  const classes = ["dialog-card", props.wide ? "dialog-wide" : "", props.class ?? ""].filter(Boolean).join(" ");
  return (
    <BodyPortal>
      <div
        class="dialog-backdrop"
        onClick={(event) => {
          // Only a click on the backdrop itself, not one that bubbled up from the card.
          if (event.target === event.currentTarget) props.onClose();
        }}
      >
        <div
          ref={card}
          class={classes}
          role="dialog"
          aria-modal="true"
          tabIndex={-1}
          aria-label={props.label ?? (typeof props.title === "string" ? props.title : undefined)}
        >
          <div class="dialog-head">
            <h2 class="dialog-title">{props.title}</h2>
            <button type="button" class="dialog-x" aria-label={t("dialogClose")} title={t("dialogClose")} onClick={props.onClose}>
              <X size={18} aria-hidden="true" />
            </button>
          </div>
          <div class="dialog-body">{props.children}</div>
          {props.footer ? <div class="dialog-foot">{props.footer}</div> : null}
        </div>
      </div>
    </BodyPortal>
  );
}
