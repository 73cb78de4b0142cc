/**
 * The chat's slash commands as one list: their names (which the router recognises), what each
 * does in a line, whether it takes an argument, and the key that does the same. The composer's
 * "/" list, the router and the palette all read this list, so a command named in one place is
 * known in all of them.
 */
import type { DictKey } from "../../../lib/i18n/index.ts";

/** A key combination, matched by the key's place on the keyboard, so it works in any layout. */
export interface Shortcut {
  /** `KeyboardEvent.code`: "Backquote", "KeyE", "F1". */
  code: string;
  /** Ctrl, or Cmd on a Mac. */
  mod?: boolean;
  shift?: boolean;
}

export interface ChatCommand {
  name: string;
  /** One line saying what the command does, in the interface's language. */
  description: DictKey;
  /** Typing the command leaves room for an argument ("/editor src/main.py"). */
  argument?: DictKey;
  shortcut?: Shortcut;
}

/** The commands in the order the "/" list shows them: the everyday ones first. */
export const CHAT_COMMANDS = [
  { name: "help", description: "cmdHelpDesc", shortcut: { code: "F1" } },
  { name: "search", description: "cmdSearchDesc", shortcut: { code: "KeyF", mod: true, shift: true } },
  { name: "editor", description: "cmdEditorDesc", argument: "cmdEditorArgument", shortcut: { code: "KeyE", mod: true, shift: true } },
  { name: "terminal", description: "cmdTerminalDesc", shortcut: { code: "Backquote", mod: true } },
  { name: "agents", description: "cmdAgentsDesc" },
  { name: "create", description: "cmdCreateDesc" },
  { name: "timeline", description: "cmdTimelineDesc" },
  { name: "new", description: "cmdNewDesc" },
  { name: "clear", description: "cmdClearDesc" },
  { name: "zen", description: "cmdZenDesc" },
  { name: "referral", description: "cmdReferralDesc" },
] as const satisfies readonly ChatCommand[];

export type SlashCommand = (typeof CHAT_COMMANDS)[number]["name"];

/** The command names alone, as the router matches them. */
export const SLASH_COMMANDS: readonly SlashCommand[] = CHAT_COMMANDS.map((command) => command.name);

/** Whether the page runs on a Mac, where Cmd stands in for Ctrl. */
export function onMac(platform: string = typeof navigator === "undefined" ? "" : navigator.platform): boolean {
  return /Mac|iPhone|iPad/.test(platform);
}

const KEY_NAMES: Readonly<Record<string, string>> = { Backquote: "`", Slash: "/" };

/** A shortcut as people read it: "Ctrl+Shift+E", or "⌘⇧E" on a Mac. */
export function shortcutText(shortcut: Shortcut, mac = onMac()): string {
  const key = KEY_NAMES[shortcut.code] ?? shortcut.code.replace(/^Key|^Digit/, "");
  if (mac) return (shortcut.mod ? "⌘" : "") + (shortcut.shift ? "⇧" : "") + key;
  return [shortcut.mod ? "Ctrl" : "", shortcut.shift ? "Shift" : "", key].filter((part) => part !== "").join("+");
}

/** Whether a key press is the shortcut: the modifiers exactly, Alt never. */
export function matchesShortcut(event: Pick<KeyboardEvent, "code" | "ctrlKey" | "metaKey" | "shiftKey" | "altKey">, shortcut: Shortcut, mac = onMac()): boolean {
  const mod = mac ? event.metaKey : event.ctrlKey;
  const otherMod = mac ? event.ctrlKey : event.metaKey;
  return event.code === shortcut.code && mod === !!shortcut.mod && event.shiftKey === !!shortcut.shift && !event.altKey && !otherMod;
}

/** The command whose shortcut a key press is, if any. */
export function commandForKey(event: Pick<KeyboardEvent, "code" | "ctrlKey" | "metaKey" | "shiftKey" | "altKey">, mac = onMac()): ChatCommand | null {
  return (CHAT_COMMANDS as readonly ChatCommand[]).find((command) => command.shortcut && matchesShortcut(event, command.shortcut, mac)) ?? null;
}
