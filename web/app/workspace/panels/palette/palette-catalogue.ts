/**
 * Everything the palette lists: the shell's own entries (new project, terminal, agents, zen,
 * help, token statistics), the chat's slash commands that open something, the editor's file
 * actions, and the project map.
 * Each entry carries its words in both languages, so a person finds "редактор" while the page is
 * in English and "editor" while it is in Russian, and the slash command it answers to when the
 * chat knows one. A command the chat's router does not know is never shown as a slash command:
 * typing it in the chat would only answer "unknown command".
 */
import type { DictKey } from "../../../../lib/i18n/index.ts";
import { SLASH_COMMANDS } from "../../chat/router.ts";
import type { PaletteEntry } from "../../shell/commands.ts";

/** How an entry runs: through a shell entry of the same id, a chat command, or by going to a page. */
export type PaletteRun = { kind: "shell"; id: string } | { kind: "command"; name: string; argument?: string } | { kind: "page"; path: string };

export interface PaletteCommand {
  id: string;
  /** A lucide icon name the palette draws. */
  icon: string;
  label: DictKey;
  /** Further words people search by, in both languages (a dictionary text of blank-separated words). */
  words: DictKey;
  /** "/name" when the chat knows the command, else "": typed in the chat, it does the same. */
  slash: string;
  run: PaletteRun;
}

type Spec = Omit<PaletteCommand, "slash"> & { chat?: string };

/** The palette's order: making things first, then the tools, then the pages and the help. */
const SPECS: readonly Spec[] = [
  { id: "new-project", icon: "plus", label: "newProject", words: "paletteWordsNewProject", chat: "new", run: { kind: "shell", id: "new-project" } },
  { id: "editor", icon: "file-code", label: "paletteEditor", words: "paletteWordsEditor", chat: "editor", run: { kind: "command", name: "editor" } },
  // The file actions run in the editor, on its current file or asking for a name, with the
  // same code as the buttons of its tree.
  { id: "file-open", icon: "file-search", label: "paletteQuickOpen", words: "paletteWordsQuickOpen", run: { kind: "command", name: "files", argument: "quick-open" } },
  { id: "file-search", icon: "search", label: "filesSearch", words: "paletteWordsSearchFiles", run: { kind: "command", name: "files", argument: "search" } },
  { id: "file-new", icon: "file-plus", label: "filesNewFile", words: "paletteWordsNewFile", run: { kind: "command", name: "files", argument: "new-file" } },
  { id: "folder-new", icon: "folder-plus", label: "filesNewFolder", words: "paletteWordsNewFolder", run: { kind: "command", name: "files", argument: "new-folder" } },
  { id: "file-rename", icon: "pencil", label: "paletteRenameFile", words: "paletteWordsRenameFile", run: { kind: "command", name: "files", argument: "rename" } },
  { id: "file-delete", icon: "trash", label: "paletteDeleteFile", words: "paletteWordsDeleteFile", run: { kind: "command", name: "files", argument: "delete" } },
  { id: "terminal", icon: "terminal", label: "terminal", words: "paletteWordsTerminal", chat: "terminal", run: { kind: "shell", id: "terminal" } },
  { id: "create", icon: "wand", label: "codeGenTitle", words: "paletteWordsCreate", chat: "create", run: { kind: "command", name: "create" } },
  { id: "agents", icon: "bot", label: "agents", words: "paletteWordsAgents", chat: "agents", run: { kind: "shell", id: "agents" } },
  { id: "timeline", icon: "chart-gantt", label: "timelineNav", words: "paletteWordsTimeline", chat: "timeline", run: { kind: "command", name: "timeline" } },
  { id: "map", icon: "tree", label: "paletteMap", words: "paletteWordsMap", run: { kind: "page", path: "/map" } },
  { id: "stats", icon: "chart-column", label: "statsTitle", words: "paletteWordsStats", run: { kind: "shell", id: "stats" } },
  { id: "applied", icon: "history", label: "appliedTitle", words: "paletteWordsApplied", run: { kind: "shell", id: "applied" } },
  { id: "zen", icon: "focus", label: "zenMode", words: "paletteWordsZen", chat: "zen", run: { kind: "shell", id: "zen" } },
  { id: "referral", icon: "gift", label: "partnerTitle", words: "paletteWordsReferral", chat: "referral", run: { kind: "command", name: "referral" } },
  { id: "help", icon: "circle-help", label: "helpTitle", words: "paletteWordsHelp", chat: "help", run: { kind: "shell", id: "help" } },
];

/**
 * The catalogue against the chat's known commands: an entry names its slash command only when
 * the router has it. `known` is the router's list; tests pass a shorter one.
 */
export function paletteCommands(known: readonly string[] = SLASH_COMMANDS): PaletteCommand[] {
  return SPECS.map(({ chat, ...spec }) => ({ ...spec, slash: chat && known.includes(chat) ? "/" + chat : "" }));
}

/**
 * What running an entry does, given the shell's entries and the chat's command callback. A shell
 * entry the shell no longer offers makes the palette entry unavailable (null) rather than dead.
 */
export function paletteAction(
  command: PaletteCommand,
  shellEntries: readonly PaletteEntry[],
  runCommand: (name: string, argument: string) => void,
  goTo: (path: string) => void,
): (() => void) | null {
  const run = command.run;
  if (run.kind === "shell") return shellEntries.find((entry) => entry.id === run.id)?.action ?? null;
  if (run.kind === "command") return () => runCommand(run.name, run.argument ?? "");
  return () => goTo(run.path);
}
