/**
 * The page-level state the workspace's pieces share: the session, the signed-in user, the task
 * list, the limits summary, which panel and dialogs are open, and the requests the shell passes
 * to the chat. The shell reads and changes it only through the signals and commands here.
 */
import { signal, type Signal } from "@preact/signals";
import type { AuthMe, LimitsInfo, Task } from "@quorix/protocol";
import { readSession, removeSession, writeSession } from "../../../lib/storage/storage.ts";
import { OPEN_PANEL_KEY } from "../../../lib/storage/keys.ts";
import { createEditorDockState, type EditorDockState } from "./editor-dock.ts";
import type { SessionState } from "../session/session-check.ts";
import type { FileActionRequest } from "./file-action-link.ts";

/** The tool panels; only one is open at a time. */
export type PanelName = "editor" | "terminal" | "agents" | "help";
const PANEL_NAMES: readonly PanelName[] = ["editor", "terminal", "agents", "help"];

/**
 * The open panel is kept for the tab's life, so that a page reloaded after its session ended
 * (the desktop's way back to its sign-in) opens where the person was.
 */

function storedPanel(): PanelName | null {
  const stored = readSession(OPEN_PANEL_KEY);
  return PANEL_NAMES.find((name) => name === stored) ?? null;
}

export function keepOpenPanel(name: PanelName | null): void {
  if (name === null) removeSession(OPEN_PANEL_KEY);
  else writeSession(OPEN_PANEL_KEY, name);
}

/** Dialogs the shell opens; each has its own flag, so a dialog can open over another. */
export const DIALOG_NAMES = [
  "newProject",
  "generator",
  "timeline",
  "palette",
  "statistics",
  "limits",
  "integrations",
  "archive",
  "projectsMenu",
  "applied",
] as const;
export type DialogName = (typeof DIALOG_NAMES)[number];

export interface OpenChatRequest {
  chatId: string;
  /** When the chat was picked, so that picking the same chat again is a new request. */
  tick: number;
}

export interface WorkspaceState {
  session: Signal<SessionState>;
  user: Signal<Partial<AuthMe> | null>;
  limits: Signal<LimitsInfo | null>;
  tasks: Signal<readonly Task[]>;
  openPanel: Signal<PanelName | null>;
  editorFile: Signal<string | null>;
  openChatRequest: Signal<OpenChatRequest | null>;
  newChatSignal: Signal<number>;
  sidebarShown: Signal<boolean>;
  zen: Signal<boolean>;
  dialogs: Readonly<Record<DialogName, Signal<boolean>>>;
  /** The task the timeline dialog opens on. */
  timelineTaskId: Signal<string | null>;
  signInDismissed: Signal<boolean>;
  /** The diagnosis panel's flag: cleared by closing it and whenever the chat follows another task. */
  diagnosisOpen: Signal<boolean>;
  /** The editor docked beside the chat, when the person chose that form. */
  editorDock: EditorDockState;
  /** A file action asked for from the palette, for the editor to run once. */
  fileAction: Signal<FileActionRequest | null>;
}

export function createWorkspaceState(): WorkspaceState {
  const dialogs = Object.fromEntries(DIALOG_NAMES.map((name) => [name, signal(false)])) as Record<
    DialogName,
    Signal<boolean>
  >;
  return {
    session: signal<SessionState>("checking"),
    user: signal<Partial<AuthMe> | null>(null),
    limits: signal<LimitsInfo | null>(null),
    tasks: signal<readonly Task[]>([]),
    openPanel: signal<PanelName | null>(storedPanel()),
    editorFile: signal<string | null>(null),
    openChatRequest: signal<OpenChatRequest | null>(null),
    newChatSignal: signal(0),
    // A narrow window starts with the sidebar folded away, since it would cover the chat.
    sidebarShown: signal(typeof window === "undefined" || window.innerWidth >= 768),
    zen: signal(false),
    dialogs,
    timelineTaskId: signal<string | null>(null),
    signInDismissed: signal(false),
    diagnosisOpen: signal(false),
    editorDock: createEditorDockState(),
    fileAction: signal<FileActionRequest | null>(null),
  };
}

/**
 * Opens a tool panel in place of any other. The editor in its docked form opens beside the
 * chat instead and stays there while other panels come and go.
 */
export function openPanel(state: WorkspaceState, name: PanelName): void {
  if (name === "editor" && state.editorDock.docked.peek()) {
    state.editorDock.open.value = true;
    state.editorDock.pane.value = "editor";
    if (state.openPanel.peek() === "editor") state.openPanel.value = null;
    return;
  }
  state.openPanel.value = name;
}

/** Closing any panel also forgets the file the editor was asked to open. */
export function closePanel(state: WorkspaceState): void {
  state.openPanel.value = null;
  state.editorFile.value = null;
}
