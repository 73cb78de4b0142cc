/**
 * The editor docked beside the chat: whether the person chose that form, whether the docked
 * editor is open, where it draws itself, and how the window is shared between the two. The
 * share is remembered per window size class, since a split that suits a wide monitor leaves
 * the chat too narrow on a laptop. The layout rules here are pure, so they are tested without
 * a page.
 */
import { signal, type Signal } from "@preact/signals";
import { readSession, readStorage, removeSession, writeSession, writeStorage } from "../../../lib/storage/storage.ts";
import { EDITOR_DOCKED_KEY, EDITOR_DOCK_OPEN_KEY, EDITOR_SPLIT_PREFIX } from "../../../lib/storage/keys.ts";

/** Below this width the chat and the docked editor take the screen one at a time. */
export const SPLIT_MIN_WIDTH = 768;
/** From this width on the window counts as wide, with a split of its own. */
const WIDE_WIDTH = 1280;

/** The window size classes: a split is remembered for each of the two that show both panes. */
export type SizeClass = "narrow" | "medium" | "wide";

export function sizeClassOf(width: number): SizeClass {
  if (width < SPLIT_MIN_WIDTH) return "narrow";
  return width < WIDE_WIDTH ? "medium" : "wide";
}

/** The editor's share of the room beside the chat, when nothing was chosen. */
export const DEFAULT_SHARE = 0.5;
/** The narrowest either pane may become, in pixels of the room they share. */
export const CHAT_MIN_PX = 320;
export const DOCK_MIN_PX = 380;
/** One arrow key press moves the divider by this share; Page keys by twice as much. */
export const SHARE_STEP = 0.05;

/**
 * The editor's share after clamping, so that neither pane becomes narrower than its least
 * width in a room of `room` pixels. A room too small for both splits it evenly.
 */
export function clampShare(share: number, room: number): number {
  const wanted = Number.isFinite(share) ? share : DEFAULT_SHARE;
  if (room <= CHAT_MIN_PX + DOCK_MIN_PX) return DEFAULT_SHARE;
  const least = DOCK_MIN_PX / room;
  const most = 1 - CHAT_MIN_PX / room;
  return Math.min(most, Math.max(least, wanted));
}

/**
 * The share a key on the divider leads to, or null when the key is not the divider's. Arrows
 * move the divider in their direction (so the editor, on the right, grows with the left arrow),
 * Home and End go to the chat's and the editor's least width, Enter goes back to the even split.
 */
export function shareAfterKey(key: string, share: number, room: number): number | null {
  const step = { ArrowLeft: SHARE_STEP, ArrowRight: -SHARE_STEP, PageUp: 2 * SHARE_STEP, PageDown: -2 * SHARE_STEP }[key];
  if (step !== undefined) return clampShare(share + step, room);
  if (key === "Home") return clampShare(1, room);
  if (key === "End") return clampShare(0, room);
  if (key === "Enter") return clampShare(DEFAULT_SHARE, room);
  return null;
}

/** The editor's share for a pointer at `x`, in a room running from `left` to `left + room`. */
export function shareAtPointer(x: number, left: number, room: number): number {
  return clampShare((left + room - x) / room, room);
}


/** The remembered share of a size class, or the default. */
export function storedShare(sizeClass: SizeClass): number {
  const stored = Number(readStorage(EDITOR_SPLIT_PREFIX + sizeClass));
  return stored > 0 && stored < 1 ? stored : DEFAULT_SHARE;
}

export function keepShare(sizeClass: SizeClass, share: number): void {
  if (sizeClass !== "narrow") writeStorage(EDITOR_SPLIT_PREFIX + sizeClass, share.toFixed(3));
}

/** Which pane a narrow window shows. */
export type NarrowPane = "chat" | "editor";

export interface EditorDockState {
  /** The person's choice of form; kept across visits. */
  docked: Signal<boolean>;
  /** The docked editor is on screen; kept for the tab's life, as the open panel is. */
  open: Signal<boolean>;
  /** The element the docked editor draws into, while the split is on screen. */
  slot: Signal<HTMLElement | null>;
  /** The pane a narrow window shows. */
  pane: Signal<NarrowPane>;
}

export function createEditorDockState(): EditorDockState {
  return {
    docked: signal(readStorage(EDITOR_DOCKED_KEY) === "1"),
    open: signal(readStorage(EDITOR_DOCKED_KEY) === "1" && readSession(EDITOR_DOCK_OPEN_KEY) === "1"),
    slot: signal<HTMLElement | null>(null),
    pane: signal<NarrowPane>("editor"),
  };
}

/** Remembers whether the docked editor is open, for a reload of the same tab. */
export function keepDockOpen(open: boolean): void {
  if (open) writeSession(EDITOR_DOCK_OPEN_KEY, "1");
  else removeSession(EDITOR_DOCK_OPEN_KEY);
}

export function keepDocked(docked: boolean): void {
  writeStorage(EDITOR_DOCKED_KEY, docked ? "1" : "0");
}
