/**
 * The sidebar as a drawer on narrow screens. There it lies over the chat, so it behaves like a
 * drawer: it takes the focus when it opens, Escape or a tap beside it closes it, and the focus
 * goes back to the header's toggle, so a keyboard user is never left on a vanished element.
 * In a wide window the sidebar sits beside the chat and none of this applies.
 */
import type { RefObject } from "preact";
import { useEffect } from "preact/hooks";

/** The sidebar's element id, named by the toggle's aria-controls. */
export const SIDEBAR_ID = "ws-sidebar";

/** Below this width the sidebar covers the chat instead of standing beside it (the stylesheet agrees). */
export const DRAWER_QUERY = "(max-width: 767px)";

export function isDrawerWidth(): boolean {
  return typeof window !== "undefined" && window.matchMedia?.(DRAWER_QUERY).matches === true;
}

function toggleButton(): HTMLElement | null {
  return document.querySelector<HTMLElement>(`[aria-controls="${SIDEBAR_ID}"]`);
}

/**
 * Focus into the drawer when it opens, Escape to close it. An Escape that something inside took
 * first (a menu, the search field, a rename) marks itself handled and is left alone here.
 */
export function useSidebarDrawer(box: RefObject<HTMLElement | null>, close: () => void): void {
  useEffect(() => {
    if (!isDrawerWidth()) return;
    box.current?.querySelector<HTMLElement>("button, input")?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented || !isDrawerWidth()) return;
      // A dialog over the drawer (a confirmation, the archive) closes by itself first.
      if (event.target instanceof Element && event.target.closest('[role="dialog"], [role="alertdialog"], dialog')) return;
      event.preventDefault();
      closeDrawer(close);
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, []);
}

/** Closes the drawer and hands the focus back to the toggle that opened it. */
export function closeDrawer(close: () => void): void {
  close();
  toggleButton()?.focus();
}
