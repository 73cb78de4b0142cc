/**
 * The arithmetic of the message list's drawn window, kept apart from the component so that it
 * can be read and tested on its own. A long history is drawn from its end: first what fills the
 * screen, then older entries in small pieces while the page is idle, or at once where the reader
 * scrolls. The entries not drawn yet are stood in for by one gap of estimated height.
 */

/** Entries drawn before anything is measured; the list adds more until the screen is full. */
export const FIRST_GUESS_ENTRIES = 6;

/** Height assumed for an entry while none has been measured (a hidden list measures nothing). */
export const FALLBACK_ENTRY_PX = 120;

/** How much is drawn beyond the visible part, so that a short scroll never shows the gap. */
export const OVERSCAN_PX = 400;

/** Time one idle piece of older entries may take, so that typing and scrolling stay smooth. */
export const PIECE_BUDGET_MS = 12;

const MAX_PIECE_ENTRIES = 40;

/**
 * Whether `next` is another history than `previous` (another chat or project opened) rather than
 * the same one grown, trimmed or with an entry replaced. The chat keeps an unchanged message as
 * the same object, so the same history shares at least one entry with what was shown.
 */
export function isNewHistory(previous: readonly object[], next: readonly object[]): boolean {
  if (next.length === 0) return false;
  if (previous.length === 0) return true;
  // The common case, a message added at the end: the last shown entry is still in its place.
  const last = previous.length - 1;
  if (next[last] === previous[last]) return false;
  const kept = new Set<object>(next);
  return !previous.some((entry) => kept.has(entry));
}

/** Entries needed to fill `pixels` at `entryPx` each (at least one). */
export function entriesToCover(pixels: number, entryPx: number): number {
  const height = entryPx > 0 ? entryPx : FALLBACK_ENTRY_PX;
  return Math.max(1, Math.ceil(pixels / height));
}

/** The size of the next idle piece, from what the last piece cost per entry. */
export function nextPieceEntries(msPerEntry: number): number {
  if (!(msPerEntry > 0)) return FIRST_GUESS_ENTRIES;
  return Math.min(MAX_PIECE_ENTRIES, Math.max(1, Math.floor(PIECE_BUDGET_MS / msPerEntry)));
}

/**
 * Where the reader's view starts within the drawn entries: how many more older entries are needed
 * so that the drawn part starts `OVERSCAN_PX` above the view. `gapBottom` is where the drawn part
 * starts, in the same coordinates as `viewTop`.
 */
export function entriesAboveView(viewTop: number, gapBottom: number, entryPx: number): number {
  const missing = gapBottom - viewTop + OVERSCAN_PX;
  return missing > 0 ? entriesToCover(missing, entryPx) : 0;
}

/**
 * The longest wait for an idle moment. A pulsing pending decision or a streamed reply repaints on
 * every frame, so the page may never be idle; a piece then still follows within this time, and
 * its budget keeps it short.
 */
export const IDLE_WAIT_MS = 100;

/** Calls `work` when the page is idle (or soon, where the engine has no idle callbacks). */
export function whenIdle(work: () => void): () => void {
  if (typeof requestIdleCallback === "function") {
    const handle = requestIdleCallback(work, { timeout: IDLE_WAIT_MS });
    return () => cancelIdleCallback(handle);
  }
  const handle = setTimeout(work, 30);
  return () => clearTimeout(handle);
}
