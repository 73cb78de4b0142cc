/**
 * File actions the palette asks the editor for: the palette and the editor never import each
 * other, so the shell carries the request in its state and opens the editor, which runs it once
 * with the same code as its tree's buttons.
 */
import type { WorkspaceState } from "./workspace-state.ts";

export const FILE_ACTIONS = ["new-file", "new-folder", "rename", "delete", "quick-open", "search"] as const;
export type FileAction = (typeof FILE_ACTIONS)[number];

export interface FileActionRequest {
  action: FileAction;
  /** Each request is new, so asking for the same action twice runs it twice. */
  tick: number;
}

let ticks = 0;

/** Asks the editor for an action, opening it first; an unknown action name does nothing. */
export function requestFileAction(state: WorkspaceState, action: string, open: () => void): void {
  const known = FILE_ACTIONS.find((name) => name === action);
  if (!known) return;
  state.fileAction.value = { action: known, tick: ++ticks };
  open();
}
