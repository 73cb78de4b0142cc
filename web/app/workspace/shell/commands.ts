/**
 * The command callback the chat calls, and the palette's entries. Panels and the chat reach the
 * shell only through this table; the shell decides what each name opens.
 */
import { SERVICE_ORIGIN, isDesktop } from "../../../lib/api.ts";
import { openExternal } from "../../../lib/agent.ts";
import type { DictKey } from "../../../lib/i18n/index.ts";
import { stripWorkspaceRoot } from "../../../lib/workspace-path.ts";
import { requestFileAction } from "./file-action-link.ts";
import { snippetsRequest, snippetsShown } from "./snippets-link.ts";
import { pendingTerminalCommand, terminalPrint, terminalSend } from "./terminal-link.ts";
import { openPanel, type WorkspaceState } from "./workspace-state.ts";

export interface ShellActions {
  /** Reloads the task list (GET `/tasks`); the old list stays on failure. */
  reloadTasks(): Promise<void>;
  /** Where the browser goes for the partner programme (tests replace the page's navigation). */
  navigate(path: string): void;
}

/** Toggles zen: header and sidebar hidden. */
export function toggleZen(state: WorkspaceState): void {
  state.zen.value = !state.zen.value;
}

/** Hands a command line to the terminal: straight in when it is open, else it waits for the panel. */
export function sendToTerminal(state: WorkspaceState, line: string): void {
  const send = terminalSend.peek();
  if (send && state.openPanel.peek() === "terminal") {
    send(line);
    return;
  }
  pendingTerminalCommand.value = line;
  openPanel(state, "terminal");
}

/** Text from a local run goes to the open terminal, or nowhere. */
export function printLocalOutput(text: string): void {
  terminalPrint.peek()?.(text);
}

/** Opens the editor panel on a file. */
export function openFileInEditor(state: WorkspaceState, path: string): void {
  state.editorFile.value = path;
  openPanel(state, "editor");
}

async function openTimeline(state: WorkspaceState, actions: ShellActions): Promise<void> {
  await actions.reloadTasks();
  state.timelineTaskId.value = state.tasks.peek()[0]?.id ?? null;
  state.dialogs.timeline.value = true;
}

function openPartners(actions: ShellActions): void {
  if (isDesktop()) void openExternal(SERVICE_ORIGIN + "/partners");
  else actions.navigate("/partners");
}

/**
 * Builds the chat's command callback. With a name and an argument it runs a slash command; with
 * one text only it hands a command line to the terminal. Unknown names do nothing: the chat
 * only passes the names it knows.
 */
export function createCommandCallback(state: WorkspaceState, actions: ShellActions) {
  const table: Readonly<Record<string, (argument: string) => void>> = {
    editor: (argument) => {
      if (argument.trim() !== "") state.editorFile.value = argument.trim();
      openPanel(state, "editor");
    },
    // A file action from the palette: the editor opens and runs it on its current file.
    files: (argument) => requestFileAction(state, argument, () => openPanel(state, "editor")),
    terminal: () => openPanel(state, "terminal"),
    agents: () => openPanel(state, "agents"),
    help: () => openPanel(state, "help"),
    create: () => {
      state.dialogs.generator.value = true;
    },
    timeline: () => void openTimeline(state, actions),
    referral: () => openPartners(actions),
    zen: () => toggleZen(state),
    new: () => {
      state.dialogs.newProject.value = true;
    },
    // The editor has put its request (text, language, insert action) into snippets-link first.
    snippets: () => {
      if (snippetsRequest.peek()) snippetsShown.value = true;
    },
  };
  return (nameOrLine: string, argument?: string): void => {
    if (argument === undefined) {
      sendToTerminal(state, nameOrLine);
      return;
    }
    table[nameOrLine]?.(argument);
  };
}

/** One entry of the command palette. */
export interface PaletteEntry {
  id: string;
  /** A lucide icon name the palette draws. */
  icon: string;
  label: DictKey;
  hint: string;
  action: () => void;
}

/** The palette's entries, in the order it lists them. */
export function paletteEntries(state: WorkspaceState): PaletteEntry[] {
  return [
    { id: "new-project", icon: "plus", label: "newProject", hint: "/new", action: () => (state.dialogs.newProject.value = true) },
    { id: "terminal", icon: "terminal", label: "terminal", hint: "/terminal", action: () => openPanel(state, "terminal") },
    { id: "agents", icon: "bot", label: "agents", hint: "/agents", action: () => openPanel(state, "agents") },
    { id: "zen", icon: "focus", label: "zenMode", hint: "/zen", action: () => toggleZen(state) },
    { id: "help", icon: "circle-help", label: "helpTitle", hint: "/help", action: () => openPanel(state, "help") },
    { id: "stats", icon: "chart-column", label: "statsTitle", hint: "/stats", action: () => (state.dialogs.statistics.value = true) },
    { id: "applied", icon: "history", label: "appliedTitle", hint: "", action: () => (state.dialogs.applied.value = true) },
  ];
}

/** The editor path for a file the code generator saved: the project folder without its "/workspace" root. */
export function generatedFilePath(projectFolder: string, filePath: string): string {
  return stripWorkspaceRoot(projectFolder) + "/" + filePath;
}
