/**
 * The page's own keys while the user works: Ctrl+K / Cmd+K toggles the command palette (always
 * taken from the page, so the browser's own action never fires), and Escape leaves zen.
 */
import { useEffect } from "preact/hooks";
import type { WorkspaceState } from "./workspace-state.ts";

/** Dialogs over which Ctrl+K does nothing: their own text fields and keys come first. */
const PALETTE_BLOCKERS = ["newProject", "generator", "limits", "statistics"] as const;

export function isPaletteKey(event: KeyboardEvent): boolean {
  return (event.ctrlKey || event.metaKey) && !event.shiftKey && !event.altKey && event.key.toLowerCase() === "k";
}

/** Handles one key press; true when the shell took it. */
export function handleShellKey(state: WorkspaceState, event: KeyboardEvent): boolean {
  if (state.session.peek() !== "valid") return false;
  if (isPaletteKey(event)) {
    event.preventDefault();
    const blocked = state.openPanel.peek() !== null || PALETTE_BLOCKERS.some((name) => state.dialogs[name].peek());
    if (!blocked) state.dialogs.palette.value = !state.dialogs.palette.peek();
    return true;
  }
  if (event.key === "Escape" && state.zen.peek() && state.openPanel.peek() === null && !event.defaultPrevented) {
    state.zen.value = false;
    return true;
  }
  return false;
}

export function useShellKeys(state: WorkspaceState): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => void handleShellKey(state, event);
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [state]);
}
