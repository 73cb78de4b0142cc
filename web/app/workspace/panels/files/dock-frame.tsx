/**
 * The editor's frame beside the chat, and the element its content lives in. Unlike the panel
 * over the page it is no dialog: the chat next to it stays in use, and Escape belongs to the code
 * editor. The content element is made once per editor and moved between the two frames, so the
 * code editor inside it is never made again.
 */
import type { ComponentChildren } from "preact";
import { useLayoutEffect, useMemo, useRef } from "preact/hooks";
import { X } from "lucide-preact";
import { t } from "../../../../lib/i18n/index.ts";

/** The element the editor's content is drawn into, for the editor's life. */
export function useMovableContent(): HTMLElement {
  return useMemo(() => {
    const element = document.createElement("div");
    element.className = "fe-content";
    return element;
  }, []);
}

/** Holds the content element while this frame is on screen. */
export function MovableContent(props: { content: HTMLElement }) {
  const holder = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    holder.current?.appendChild(props.content);
  }, [props.content]);
  return <div ref={holder} class="fe-content-holder" />;
}

export function DockFrame(props: { title: ComponentChildren; label: string; onClose: () => void; children: ComponentChildren }) {
  return (
    <section class="fe-dock" aria-label={props.label}>
      <header class="fe-dock-head">
        <h2 class="fe-dock-title">{props.title}</h2>
        <button type="button" class="panel-modal-x" aria-label={t("dialogClose")} title={t("dialogClose")} onClick={props.onClose}>
          <X size={18} aria-hidden />
        </button>
      </header>
      <div class="fe-dock-body">{props.children}</div>
    </section>
  );
}
