/**
 * What the shell hands to every lazily loaded panel or dialog of `../panels/<name>/`. Each
 * panel's `index.ts` exports its component (as the default export, or as a named export ending
 * in "Panel" or "Dialog"); the component draws its own frame (`PanelModal` or `DialogFrame`) and
 * reads the fields it needs. Panels never import each other: they ask the shell through
 * `command`, the same callback the chat uses.
 */
import type { Task } from "@quorix/protocol";
import type { PaletteEntry } from "./commands.ts";
import type { EditorDockLink } from "./editor-dock-actions.ts";
import type { FileActionRequest } from "./file-action-link.ts";
import type { ReviewFiles } from "../render/index.ts";

export interface PanelProps {
  onClose: () => void;
  /** The current project's folder as the service knows it, or the empty text. */
  projectDir: string;
  /** The same folder when it is an absolute path on this computer (desktop only), else "". */
  localDir: string;
  projectId: string;
  projectName: string;
  dark: boolean;
  /** Editor: the file to open, or null. */
  editorFile: string | null;
  /** Runs a slash command (name and argument) or hands a line to the terminal (one text). */
  command: (nameOrLine: string, argument?: string) => void;
  /** Terminal: the consumed pending command is cleared through this. */
  onPendingConsumed: () => void;
  /** All the user's chats, newest first as the service lists them. */
  tasks: readonly Task[];
  /** Timeline: the task it opens on, or null. */
  timelineTaskId: string | null;
  /** Palette: its entries in order. */
  paletteEntries: readonly PaletteEntry[];
  /** Agents: an agent was picked and kept as the chat's choice (the shell closes the panel). */
  onAgentPicked: (agentId: string) => void;
  /** Code generator: files were saved into a project folder. */
  onGeneratorSaved: (projectFolder: string, file: { path: string } | null) => void;
  /** Help, desktop only: show the welcome screen again. */
  replayWelcome: (() => void) | null;
  /** Archive and integrations: something changed; projects and chats are reloaded. */
  onChanged: () => void;
  /** Applied changes: the project's files, for undoing a change; null without a project. */
  reviewFiles: ReviewFiles | null;
  /** Editor: where it draws itself while docked beside the chat, and the switch of its form. */
  editorDock: EditorDockLink;
  /** Editor: a file action asked for from the palette, run once per request. */
  fileAction: FileActionRequest | null;
}
