/**
 * Turns a command given as words into the one command line the local agent runs.
 *
 * The agent hands the line to the system shell: "cmd" on Windows, "sh" elsewhere. Words are
 * quoted for that shell, because the two disagree about what is special: the Windows form
 * escapes "$" and backticks with a backtick, which inside sh double quotes would itself start a
 * command substitution, so on sh words go between single quotes instead.
 */

export type ShellKind = "cmd" | "sh";

/** Words that are shell syntax, not arguments, and therefore are never quoted. */
export const SHELL_OPERATORS: readonly string[] = ["&&", "||", "|", "&", ";", ">", ">>", "<", "1>", "2>", "2>>", "2>&1"];

const PLAIN_WORD = /^[A-Za-z0-9_@%+=:,./\\-]+$/;

/** The shell the local agent uses on this machine. */
export function localShell(): ShellKind {
  const nav = typeof navigator === "undefined" ? undefined : navigator;
  const platform =
    (nav as { userAgentData?: { platform?: string } } | undefined)?.userAgentData?.platform ||
    nav?.platform ||
    nav?.userAgent ||
    "";
  return /^win|windows/i.test(platform) ? "cmd" : "sh";
}

/** One word, quoted only when it needs it. */
export function quoteShellArg(word: string, shell: ShellKind = localShell()): string {
  if (SHELL_OPERATORS.includes(word) || PLAIN_WORD.test(word)) return word;
  if (shell === "sh") return "'" + word.replace(/'/g, "'\\''") + "'";
  return '"' + word.replace(/`/g, "``").replace(/\$/g, "`$").replace(/"/g, '\\"') + '"';
}

function asWord(value: unknown): string {
  return value === null || value === undefined ? "" : String(value);
}

/**
 * One command line from a command given as a list of words or as a text.
 *
 * A text already is a command line and is returned as it is (quoting it as one word would
 * make "npm test" look for a program called "npm test"). For "bash -lc <script>" and its
 * relatives the script is what should run, so it is passed on unquoted.
 */
export function commandToString(cmd: unknown, shell: ShellKind = localShell()): string {
  if (typeof cmd === "string") return cmd;
  const words = Array.isArray(cmd) ? cmd.map(asWord) : [asWord(cmd)];
  if ((words[0] === "bash" || words[0] === "sh") && (words[1] === "-lc" || words[1] === "-c")) {
    return words.slice(2).join(" ");
  }
  return words.map((w) => quoteShellArg(w, shell)).join(" ");
}
