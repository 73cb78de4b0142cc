/**
 * The command lines the desktop editor runs on the local agent, and the reading of the listing's
 * output. The listing asks `find` for one "<kind> <path>" line per entry, three levels deep, with
 * the folders nobody edits by hand left out; the reader keeps the first 200 entries.
 *
 * The listing is one plain `find` with no pipe or redirection, so the local agent runs it as a
 * read-only command: a pipe would make the host ask the person every time the panel opens.
 */
import type { FileEntry } from "./file-entry.ts";

/** The backslash and "n" reach `find` as written: its own -printf turns them into a line end. */
export const LISTING_COMMAND =
  "find . -maxdepth 3 -not -path '*/.git*' -not -path '*/node_modules*' -not -path '*/__pycache__*' -printf '%y %p\\n'";

/** How many entries of the listing the tree shows. */
export const LISTING_LIMIT = 200;

/**
 * Reads the listing's lines. A line must split into exactly two parts at single blanks, so a
 * path holding a blank is left out rather than cut in two; "d" is a folder and every other kind
 * (links included) is shown as a file.
 */
export function parseListing(stdout: string): FileEntry[] {
  const entries: FileEntry[] = [];
  for (const raw of stdout.split("\n").slice(0, LISTING_LIMIT)) {
    const parts = raw.trim().split(" ");
    if (parts.length !== 2) continue;
    const [kind, found] = parts as [string, string];
    const path = found.startsWith("./") ? found.slice(2) : found;
    if (path === "" || path === ".") continue;
    entries.push({ path, type: kind === "d" ? "dir" : "file" });
  }
  return entries;
}

/**
 * The command that prints one file. The path goes between single quotes, and a quote inside it
 * closes the quoting, adds an escaped quote and reopens it, so no name can end the quoting and
 * add words of its own. A name starting with "-" is read through "./" so `cat` cannot take it
 * for an option.
 */
export function readCommand(path: string): string {
  const safe = path.startsWith("-") ? "./" + path : path;
  return "cat '" + safe.replace(/'/g, "'\\''") + "'";
}
