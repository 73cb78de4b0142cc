/**
 * The centred dialog card shared by the site and the workspace: a dimmed backdrop that closes it
 * when clicked, a title row with a "✕" button, and a scrolling body.
 */
import type { ComponentChildren } from "preact";
import "./dialog.css";

export interface DialogFrameProps {
  title: ComponentChildren;
  onClose: () => void;
  /** 48 rem instead of 32 rem. */
  wide?: boolean;
  /** Accessible name when the title is not plain text. */
  label?: string;
  children?: ComponentChildren;
}

export function DialogFrame(props: DialogFrameProps) {
  return (
    <div
      class="dialog-backdrop"
      onClick={(event) => {
        // Only a click on the backdrop itself, not one that bubbled up from the card.
        if (event.target === event.currentTarget) props.onClose();
      }}
    >
      <div
        class={"dialog-card" + (props.wide ? " dialog-wide" : "")}
        role="dialog"
        aria-modal="true"
        aria-label={props.label ?? (typeof props.title === "string" ? props.title : undefined)}
      >
        <div class="dialog-head">
          <h2 class="dialog-title">{props.title}</h2>
          <button type="button" class="dialog-x" aria-label="Close" onClick={props.onClose}>
            ✕
          </button>
        </div>
        <div class="dialog-body">{props.children}</div>
      </div>
    </div>
  );
}
