/**
 * The split of the working screen while the editor is docked: the chat on the left, a divider
 * that a pointer drags or the keyboard moves, and the place the editor draws itself into on the
 * right. A narrow window has no room for both, so it shows one pane at a time with a switch
 * above them that always leads back.
 */
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { CodeXml, MessageSquare } from "lucide-preact";
import { t } from "../../../lib/i18n/index.ts";
import { clampShare, keepDockOpen, keepShare, shareAfterKey, shareAtPointer, sizeClassOf, storedShare, type NarrowPane } from "./editor-dock.ts";
import type { WorkspaceController } from "./workspace-controller.ts";
import "./editor-split.css";

function useWindowWidth(): number {
  const [width, setWidth] = useState(() => window.innerWidth);
  useEffect(() => {
    const onResize = () => setWidth(window.innerWidth);
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return width;
}

export function EditorSplit(props: { controller: WorkspaceController }) {
  const dock = props.controller.state.editorDock;
  const open = dock.open.value;
  useEffect(() => keepDockOpen(open), [open]);
  return open ? <OpenSplit controller={props.controller} /> : null;
}

function OpenSplit(props: { controller: WorkspaceController }) {
  const dock = props.controller.state.editorDock;
  const width = useWindowWidth();
  const sizeClass = sizeClassOf(width);
  const [share, setShare] = useState(() => storedShare(sizeClass));
  const divider = useRef<HTMLDivElement>(null);
  const place = useRef<HTMLDivElement | null>(null);
  // A stable callback, so the slot is set once when drawn and cleared when it goes.
  const slotRef = useMemo(
    () => (element: HTMLDivElement | null) => {
      place.current = element;
      dock.slot.value = element;
    },
    [dock],
  );

  // Each size class has its own split; crossing into another takes that one's.
  useEffect(() => setShare(storedShare(sizeClass)), [sizeClass]);

  /** The room the chat and the editor share: from the chat's left edge to the editor's right. */
  const room = (): { left: number; width: number } | null => {
    const chat = divider.current?.parentElement?.querySelector<HTMLElement>(":scope > .ws-main");
    const right = place.current?.getBoundingClientRect().right;
    if (!chat || right === undefined) return null;
    const left = chat.getBoundingClientRect().left;
    return { left, width: right - left - (divider.current?.offsetWidth ?? 0) };
  };

  const settle = (next: number) => {
    setShare(next);
    keepShare(sizeClass, next);
  };

  const onPointerDown = (event: PointerEvent) => {
    if (event.button !== 0) return;
    const measured = room();
    if (!measured) return;
    event.preventDefault();
    const element = event.currentTarget as HTMLElement;
    element.setPointerCapture(event.pointerId);
    let last = share;
    const onMove = (move: PointerEvent) => {
      last = shareAtPointer(move.clientX, measured.left, measured.width);
      setShare(last);
    };
    const onUp = () => {
      element.removeEventListener("pointermove", onMove);
      element.removeEventListener("pointerup", onUp);
      element.removeEventListener("pointercancel", onUp);
      settle(last);
    };
    element.addEventListener("pointermove", onMove);
    element.addEventListener("pointerup", onUp);
    element.addEventListener("pointercancel", onUp);
  };

  const onKeyDown = (event: KeyboardEvent) => {
    const measured = room();
    const next = measured ? shareAfterKey(event.key, share, measured.width) : null;
    if (next === null) return;
    event.preventDefault();
    settle(next);
  };

  const narrow = sizeClass === "narrow";
  const measured = narrow ? null : room();
  const shown = measured ? clampShare(share, measured.width) : share;
  const pane = dock.pane.value;
  return (
    <>
      {narrow && <PaneSwitch pane={pane} onPick={(next) => (dock.pane.value = next)} />}
      {!narrow && (
        <div
          ref={divider}
          class="ws-split-divider"
          role="separator"
          tabIndex={0}
          aria-orientation="vertical"
          aria-label={t("splitDivider")}
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={Math.round((1 - shown) * 100)}
          title={t("splitDivider")}
          onPointerDown={onPointerDown}
          onKeyDown={onKeyDown}
          onDblClick={() => settle(clampShare(0.5, measured?.width ?? 0))}
        />
      )}
      <div
        ref={slotRef}
        class="ws-dock"
        role="region"
        aria-label={t("editorToggle")}
        style={narrow ? undefined : { flexGrow: shown / (1 - shown) }}
      />
    </>
  );
}

/** The narrow window's switch between the chat and the docked editor. */
function PaneSwitch(props: { pane: NarrowPane; onPick: (pane: NarrowPane) => void }) {
  const choices = [
    { pane: "chat", label: t("splitChat"), Icon: MessageSquare },
    { pane: "editor", label: t("editorToggle"), Icon: CodeXml },
  ] as const;
  return (
    <div class="ws-split-switch" role="tablist" aria-label={t("splitPanes")} data-pane={props.pane}>
      {choices.map(({ pane, label, Icon }) => (
        <button key={pane} type="button" role="tab" aria-selected={props.pane === pane} class="ws-split-tab" onClick={() => props.onPick(pane)}>
          <Icon size={15} aria-hidden />
          {label}
        </button>
      ))}
    </div>
  );
}
