/**
 * The line router: what a typed line becomes. Pure — text and a little state in, one action out —
 * so every routing rule is tested without a page.
 */

import { SLASH_COMMANDS, type SlashCommand } from "./command-list.ts";

// The commands themselves are listed once, with their descriptions and keys, in `command-list.ts`;
// any other "/word" is an unknown command.
export { SLASH_COMMANDS, type SlashCommand };

/** Programs whose name at the start of a line makes it a shell line (case-sensitive). */
export const SHELL_WORDS = [
  "ls", "cd", "pwd", "cat", "echo", "printf", "mkdir", "touch", "rm", "mv", "cp", "ln", "find", "grep", "sed",
  "awk", "head", "tail", "wc", "sort", "uniq", "chmod", "chown", "tar", "zip", "unzip", "curl", "wget", "ping",
  "ssh", "git", "python", "python3", "pip", "pip3", "node", "npm", "npx", "pnpm", "yarn", "bun", "deno", "gcc",
  "g++", "make", "cmake", "java", "go", "rustc", "cargo", "ruby", "php", "composer", "docker", "docker-compose",
  "sudo", "apt", "apt-get", "systemctl", "service", "env", "export", "which", "whoami", "date", "history",
  "clear", "alias", "uname", "df", "du", "free", "ps", "top", "htop", "kill", "killall", "jobs", "sleep", "test",
  "man", "less", "more", "nano", "vim", "vi",
] as const;

const escape = (word: string) => word.replace(/[+\-]/g, (c) => "\\" + c);
// "Followed by a word boundary" is read as "not followed by a word character": a plain `\b` would
// never match after "g++", whose last character is not a word character itself.
const SHELL_LINE = new RegExp("^(?:" + SHELL_WORDS.map(escape).join("|") + ")(?!\\w)");

/** True for a line the user's shell should run rather than the agents. */
export function isShellLine(text: string): boolean {
  const line = text.trim();
  if (line === "") return false;
  return line.startsWith("./") || line.startsWith("/") || line.startsWith("~") || line.startsWith("$") || SHELL_LINE.test(line);
}

/** Lines of a text; a final line break does not start another line. */
export function lineCount(text: string): number {
  return text.replace(/\r?\n$/, "").split("\n").length;
}

/** A paste of 6 lines or more, or of 500 characters or more, is held apart as a pasted block. */
export function isPastedBlock(text: string): boolean {
  return lineCount(text) >= 6 || text.length >= 500;
}

/** A pasted block fenced so that no backtick run inside it can close the fence early. */
export function fencePastedBlock(block: string): string {
  const text = block.replace(/[\r\n]+$/, "");
  const longest = Math.max(0, ...(text.match(/`+/g) ?? []).map((run) => run.length));
  const fence = "`".repeat(Math.max(3, longest + 1));
  return fence + "pasted\n" + text + "\n" + fence;
}

/** The text a submit sends: the typed input, then each pasted block fenced, blank lines between. */
export function composeSubmitText(input: string, blocks: readonly string[]): string {
  return [input.trim(), ...blocks.map(fencePastedBlock)].join("\n\n").trim();
}

export type SubmitAction =
  | { kind: "nothing" }
  | { kind: "slash"; name: SlashCommand; argument: string }
  | { kind: "unknown"; word: string }
  | { kind: "queue"; text: string }
  | { kind: "send"; text: string };

/** What a submit does with its composed text (steps before sending). */
export function routeSubmit(text: string, state: { hasPastedBlocks: boolean; busy: boolean }): SubmitAction {
  // A lone "/" asks for the list of commands (the composer shows it); it is never a command itself.
  if (text === "" || text === "/") return { kind: "nothing" };
  if (text.startsWith("/")) {
    if (!state.hasPastedBlocks) {
      const space = text.indexOf(" ");
      const name = (space < 0 ? text.slice(1) : text.slice(1, space)).toLowerCase();
      if ((SLASH_COMMANDS as readonly string[]).includes(name)) {
        return { kind: "slash", name: name as SlashCommand, argument: space < 0 ? "" : text.slice(space + 1).trim() };
      }
    }
    const word = text.split(/\s/, 1)[0]!;
    // A line that begins with an absolute path ("/usr/bin/env …") is not a command name.
    if (!word.slice(1).includes("/")) return { kind: "unknown", word };
  }
  if (state.busy) return { kind: "queue", text };
  return { kind: "send", text };
}

export type SendRoute = "shell" | "knowledge" | "follow-up" | "question" | "task";

/** Where a sent text goes (after it has been echoed). */
export function routeSend(text: string, state: { knowledgeMode: boolean; hasTask: boolean }): SendRoute {
  if (isShellLine(text)) return "shell";
  if (state.knowledgeMode) return "knowledge";
  if (state.hasTask) return "follow-up";
  if (/\?\s*$/.test(text)) return "question";
  return "task";
}

/** A task's title: the text, or its first 57 characters and "…" when it is longer than 60. */
export function taskTitle(text: string): string {
  // Counted in characters, not UTF-16 units, so an emoji is never cut in half.
  const chars = Array.from(text);
  if (chars.length <= 60) return text;
  return chars.slice(0, 57).join("").trimEnd() + "…";
}

export type ExecutionOs = "windows" | "macos" | "linux";

/** The user's system as the service names it, read from the browser's user agent. */
export function executionOs(userAgent: string): ExecutionOs {
  if (userAgent.includes("Windows")) return "windows";
  if (userAgent.includes("Mac OS") || userAgent.includes("Macintosh")) return "macos";
  if (userAgent.includes("Linux")) return "linux";
  return "windows";
}
