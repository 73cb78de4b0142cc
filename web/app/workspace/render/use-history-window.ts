/**
 * Which of the list's stored entries are drawn. A history that arrives (a chat opened, a page
 * loaded) is drawn from its end: before the first paint only what fills the screen, then older
 * entries in small pieces while the page is idle, and at once wherever the reader scrolls to.
 * Entries not drawn yet stand behind one gap of estimated height at the top, so the scroll bar
 * tells the chat's length from the start.
 *
 * Every change above the reader is followed by moving the scroll position by the same amount the
 * first previously drawn entry moved, so what the reader looks at stays where it is when older
 * entries are drawn and the estimate of their height turns out wrong. A list that follows its end
 * is kept at the end instead.
 *
 * Everything is drawn once the page has been idle long enough; until then find-in-page and
 * copying see the drawn entries only.
 */
import type { RefObject } from "preact";
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import {
  entriesAboveView,
  entriesToCover,
  FIRST_GUESS_ENTRIES,
  FALLBACK_ENTRY_PX,
  isNewHistory,
  nextPieceEntries,
  OVERSCAN_PX,
  whenIdle,
} from "./history-window.ts";

export interface HistoryWindowOptions {
  scroller: RefObject<HTMLElement | null>;
  /** The gap standing for the entries not drawn; the drawn stored entries follow it in order. */
  gap: RefObject<HTMLElement | null>;
  /** Whether the list follows its end (then drawing above keeps the end in view). */
  following: () => boolean;
  /** Whether a smooth jump to the end runs: nothing is drawn meanwhile, so it is not cut short. */
  jumping: () => boolean;
  keepAtEnd: () => void;
}

export interface HistoryWindow {
  /** Index of the first drawn stored entry. */
  start: number;
  /** Height of the gap standing for the entries before `start`. */
  gapPx: number;
  /** True on the draw where another history replaced the shown one. */
  fresh: boolean;
  /** To be called on every scroll of the list: draws the older entries the view has reached. */
  onScroll: () => void;
}

interface Anchor {
  element: Element;
  top: number;
  /** The view was at the very top: when everything is drawn it stays at the top. */
  atTop: boolean;
}

export function useHistoryWindow(stored: readonly object[], options: HistoryWindowOptions): HistoryWindow {
  const state = useRef({
    shown: [] as readonly object[],
    start: 0,
    /** The first drawn entry, to find it again when entries before it are trimmed. */
    first: undefined as object | undefined,
    entryPx: 0,
    /** The list's visible height when it was last filled. */
    viewPx: 0,
    /** A new history is being drawn until it fills the screen (all before the first paint). */
    filling: false,
    anchor: null as Anchor | null,
    piece: null as { count: number; began: number } | null,
    msPerEntry: 0,
    cancelIdle: null as (() => void) | null,
    roundedOff: 0,
  });
  const [, redraw] = useState(0);
  const s = state.current;
  const latest = useRef(options);
  latest.current = options;

  const fresh = isNewHistory(s.shown, stored);
  if (fresh) {
    // Another chat opened in a list that has been measured draws what fills the screen at once,
    // by the last chat's measures, so that it is laid out once before the first paint.
    const guess = s.entryPx > 0 && s.viewPx > 0 ? entriesToCover(s.viewPx + OVERSCAN_PX, s.entryPx) : FIRST_GUESS_ENTRIES;
    s.start = Math.max(0, stored.length - guess);
    s.filling = true;
    s.anchor = null;
  } else if (s.first !== undefined && stored[s.start] !== s.first) {
    const at = stored.indexOf(s.first);
    s.start = at < 0 ? 0 : at;
  }
  s.start = Math.min(s.start, stored.length);
  s.first = stored[s.start];
  s.shown = stored;

  /** Average height of the drawn stored entries, or the last known one when nothing can be measured. */
  const measureEntryPx = (): number => {
    const gap = latest.current.gap.current;
    const drawn = s.shown.length - s.start;
    const first = gap?.nextElementSibling;
    const last = gap?.parentElement?.children[drawn];
    if (!first || !last || drawn === 0) return s.entryPx;
    const height = last.getBoundingClientRect().bottom - first.getBoundingClientRect().top;
    return height > 0 ? height / drawn : s.entryPx;
  };

  const drawOlder = (count: number) => {
    if (s.start === 0 || s.filling || count <= 0) return;
    const { scroller, gap } = latest.current;
    const element = gap.current?.nextElementSibling;
    if (scroller.current && element) {
      s.anchor = { element, top: element.getBoundingClientRect().top, atTop: scroller.current.scrollTop <= 0 };
    }
    // The estimate is measured once, when the screen is filled, and kept while the pieces follow:
    // the correction below absorbs where it was wrong. A list that was hidden then measures here.
    if (s.entryPx <= 0) s.entryPx = measureEntryPx();
    const from = Math.max(0, s.start - count);
    s.piece = { count: s.start - from, began: performance.now() };
    s.start = from;
    s.first = s.shown[from];
    redraw((n) => n + 1);
  };

  const drawWhenIdle = () => {
    if (s.cancelIdle !== null || s.start === 0 || s.filling) return;
    s.cancelIdle = whenIdle(() => {
      s.cancelIdle = null;
      if (latest.current.jumping()) drawWhenIdle();
      else drawOlder(nextPieceEntries(s.msPerEntry));
    });
  };

  useLayoutEffect(() => {
    const { scroller: scrollerRef, gap: gapRef, following, jumping, keepAtEnd } = latest.current;
    const scroller = scrollerRef.current;
    const gap = gapRef.current;
    if (!scroller || !gap) return;
    const anchor = s.anchor;
    s.anchor = null;
    if (anchor) {
      if (following() && !jumping()) keepAtEnd();
      else if (anchor.atTop && s.start === 0) scroller.scrollTop = 0;
      else if (anchor.element.isConnected) {
        // The engine rounds the scroll position; what it rounded off is carried into the next
        // correction, so that many small pieces do not add up to a visible creep.
        const wanted = scroller.scrollTop + anchor.element.getBoundingClientRect().top - anchor.top + s.roundedOff;
        scroller.scrollTop = wanted;
        s.roundedOff = wanted - scroller.scrollTop;
      }
    }
    const piece = s.piece;
    s.piece = null;
    // The time includes the layout forced above, which is most of a piece's cost.
    if (piece && piece.count > 0) s.msPerEntry = (performance.now() - piece.began) / piece.count;
    if (s.filling) {
      const view = scroller.clientHeight;
      if (view > 0) s.viewPx = view;
      s.entryPx = measureEntryPx();
      const drawnPx = s.entryPx * (s.shown.length - s.start);
      if (view > 0 && s.start > 0 && drawnPx < view + OVERSCAN_PX) {
        s.start = Math.max(0, s.start - entriesToCover(view + OVERSCAN_PX - drawnPx, s.entryPx));
        s.first = s.shown[s.start];
        redraw((n) => n + 1);
        return;
      }
      // Filled, or hidden (a hidden list measures nothing; the idle pieces draw the rest).
      s.filling = false;
      if (following()) keepAtEnd();
    }
    drawWhenIdle();
  });

  useEffect(() => () => s.cancelIdle?.(), []);

  const onScroll = () => {
    const { scroller, gap } = latest.current;
    if (s.start === 0 || s.filling || !scroller.current || !gap.current) return;
    const viewTop = scroller.current.getBoundingClientRect().top;
    drawOlder(entriesAboveView(viewTop, gap.current.getBoundingClientRect().bottom, s.entryPx));
  };

  return { start: s.start, gapPx: s.start * (s.entryPx > 0 ? s.entryPx : FALLBACK_ENTRY_PX), fresh, onScroll };
}
