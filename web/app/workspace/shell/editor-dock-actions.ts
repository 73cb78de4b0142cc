/**
 * The shell's side of the docked editor: which panels are drawn, how the editor closes, and the
 * link the editor panel gets to draw itself beside the chat and to switch its form.
 */
import { keepDocked } from "./editor-dock.ts";
import type { PanelName, WorkspaceState } from "./workspace-state.ts";

/** What the editor panel is told of its docked form. */
export interface EditorDockLink {
  /** Where to draw while docked and the split is on screen; null draws the editor over the page. */
  slot: HTMLElement | null;
  /** Whether the person chose the docked form (a narrow window then shows one pane at a time). */
  docked: boolean;
  /** Switches between the docked form and the panel over the page, keeping the editor open. */
  setDocked(docked: boolean): void;
}

/**
 * The panels to draw: the open one, and the docked editor beside it. The editor is listed
 * first whichever form it has, so switching the form keeps the same editor with its undo
 * history.
 */
export function shownPanels(state: WorkspaceState): PanelName[] {
  const open = state.openPanel.value;
  const docked = state.editorDock.open.value;
  const shown: PanelName[] = docked || open === "editor" ? ["editor"] : [];
  if (open && open !== "editor") shown.push(open);
  return shown;
}

/** Closes the editor in whichever form it is open; the file it was asked to open goes too. */
export function closeEditor(state: WorkspaceState): void {
  state.editorDock.open.value = false;
  if (state.openPanel.peek() === "editor") state.openPanel.value = null;
  state.editorFile.value = null;
}

export function setEditorDocked(state: WorkspaceState, docked: boolean): void {
  const dock = state.editorDock;
  const open = dock.open.peek() || state.openPanel.peek() === "editor";
  keepDocked(docked);
  dock.docked.value = docked;
  if (!open) return;
  if (docked) {
    dock.open.value = true;
    dock.pane.value = "editor";
    if (state.openPanel.peek() === "editor") state.openPanel.value = null;
  } else {
    dock.open.value = false;
    state.openPanel.value = "editor";
  }
}

export function editorDockLink(state: WorkspaceState): EditorDockLink {
  const dock = state.editorDock;
  return {
    slot: dock.open.value ? dock.slot.value : null,
    docked: dock.docked.value,
    setDocked: (docked) => setEditorDocked(state, docked),
  };
}
