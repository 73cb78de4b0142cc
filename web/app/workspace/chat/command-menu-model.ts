/**
 * The "/" list's pure rules: when the composer's text asks for it, which commands a typed part
 * shows, and what picking one puts into the input. Kept apart from the component so that the
 * rules are tested without a page.
 */
import { CHAT_COMMANDS, type ChatCommand } from "./command-list.ts";

/**
 * The part of a command name typed so far, while the input is a slash and one word ("/te" →
 * "te", "/" → ""); null once the line is something else: an argument has begun, a path
 * ("/usr/bin"), or several lines.
 */
export function commandQuery(input: string): string | null {
  if (!input.startsWith("/")) return null;
  const word = input.slice(1);
  if (/[\s/]/.test(word)) return null;
  return word.toLowerCase();
}

/** Lower case with "ё" read as "е", since people type either. */
const folded = (text: string) => text.toLowerCase().replaceAll("ё", "е");

/**
 * The commands a typed part shows: every command for "", else those whose name starts with it,
 * then, from two letters on, those with a word of their description that starts with it in
 * either language (so "/терм" finds the terminal). `describe` gives a command's descriptions in
 * both languages.
 */
export function matchingCommands(query: string, describe: (command: ChatCommand) => string): ChatCommand[] {
  const all: readonly ChatCommand[] = CHAT_COMMANDS;
  if (query === "") return [...all];
  const part = folded(query);
  const byName = all.filter((command) => command.name.startsWith(part));
  if (part.length < 2) return byName;
  const byWords = all.filter(
    (command) => !byName.includes(command) && folded(describe(command)).split(/[^\p{L}\p{N}]+/u).some((word) => word.startsWith(part)),
  );
  return [...byName, ...byWords];
}

/**
 * What picking a command does: a command that takes an argument is put into the input with a
 * blank after it, waiting for the argument; any other is run at once. A name typed out in full
 * ("/editor", then Enter) runs as typed too, since its argument may be left out and the person
 * asked for the command itself.
 */
export function pickCommand(command: ChatCommand, typed = ""): { text: string; run: boolean } {
  const name = "/" + command.name;
  if (!command.argument || typed.toLowerCase() === name) return { text: name, run: true };
  return { text: name + " ", run: false };
}

/** The highlight after an arrow key, going round at either end; -1 (nothing yet) starts at an end. */
export function stepHighlight(current: number, step: 1 | -1, rows: number): number {
  if (rows <= 0) return -1;
  if (current < 0) return step === 1 ? 0 : rows - 1;
  return (current + step + rows) % rows;
}
