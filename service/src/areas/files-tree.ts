/**
 * The editor's view of a server project's folders: one folder at a time (so a tree of any size
 * opens at once), every file name of the project for quick open, and search in files. Only ".git"
 * itself is hidden from the tree; what the project's .gitignore files name is listed with
 * `ignored` set, and quick open and search leave it out, as they do the cache folders of tools.
 * Links are listed but never entered by a walk: they could loop or lead out of the project.
 */
import { lstatSync, readdirSync, readFileSync, statSync, type Dirent } from "node:fs";
import { open, readdir } from "node:fs/promises";
import path from "node:path";
import { IgnoreRules, MAX_IGNORE_BYTES } from "../folders/gitignore.ts";
import { SKIPPED_DIRS } from "../folders/walk.ts";
import { isGitSegment } from "../folders/user-folders.ts";
import { invalid } from "../http/errors.ts";

export const MAX_FOLDER_ENTRIES = 20_000;
export const MAX_PROJECT_FILES = 50_000;
export const MAX_SEARCH_MATCHES = 2000;
export const MAX_SEARCH_FILE_BYTES = 1 << 20;
export const MAX_QUERY = 1000;
const PREVIEW_CHARS = 240;
const BINARY_PROBE = 8192;
const SEARCH_BUDGET_MS = 15_000;
const READ_BATCH = 32;

export interface FolderEntryOut {
  name: string;
  /** Relative to the project folder. */
  path: string;
  type: "file" | "dir";
  size?: number;
  ignored?: true;
  link?: true;
}

function ignoreText(folder: string): string | null {
  try {
    const file = path.join(folder, ".gitignore");
    if (!lstatSync(file).isFile()) return null;
    return readFileSync(file).subarray(0, MAX_IGNORE_BYTES).toString("utf8");
  } catch {
    return null;
  }
}

/** The rules in force inside `rel` (relative to the project folder `root`). */
function rulesDownTo(root: string, rel: string): IgnoreRules {
  let rules = new IgnoreRules().child("", ignoreText(root), false);
  const segments = rel === "" ? [] : rel.split("/");
  for (let i = 0; i < segments.length; i++) {
    const sub = segments.slice(0, i + 1).join("/");
    rules = rules.child(sub, ignoreText(path.join(root, ...segments.slice(0, i + 1))), rules.matches(sub, true));
  }
  return rules;
}

/** One folder's entries, folders first, then files, each by name. */
export function listFolder(root: string, rel: string, fsPath: string): { entries: FolderEntryOut[]; truncated: boolean } {
  let items: Dirent[];
  try {
    if (!statSync(fsPath).isDirectory()) throw invalid("path", "is not a folder");
    items = readdirSync(fsPath, { withFileTypes: true });
  } catch (error) {
    if (error instanceof Error && "status" in error) throw error;
    throw invalid("path", "is not a readable folder");
  }
  const rules = rulesDownTo(root, rel);
  const entries: FolderEntryOut[] = [];
  let truncated = false;
  for (const item of items) {
    if (isGitSegment(item.name)) continue;
    if (entries.length >= MAX_FOLDER_ENTRIES) {
      truncated = true;
      break;
    }
    const full = path.join(fsPath, item.name);
    let type: "file" | "dir" = item.isDirectory() ? "dir" : "file";
    const link = item.isSymbolicLink();
    if (link) {
      try {
        type = statSync(full).isDirectory() ? "dir" : "file";
      } catch {
        type = "file";
      }
    }
    const entry: FolderEntryOut = { name: item.name, path: rel ? `${rel}/${item.name}` : item.name, type };
    if (type === "file") {
      try {
        entry.size = lstatSync(full).size;
      } catch {
        entry.size = 0;
      }
    }
    if (link) entry.link = true;
    if (rules.matches(entry.path, type === "dir")) entry.ignored = true;
    entries.push(entry);
  }
  // A plain order is enough here: the interface sorts each folder in its own language's collation.
  entries.sort((a, b) => (a.type !== b.type ? (a.type === "dir" ? -1 : 1) : a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  return { entries, truncated };
}

/** Every file of the project not ignored, in the tree's order, as paths relative to `root`. */
export async function* walkProjectFiles(root: string): AsyncGenerator<{ rel: string; fsPath: string }> {
  async function* visit(fsPath: string, rel: string, rules: IgnoreRules, depth: number): AsyncGenerator<{ rel: string; fsPath: string }> {
    let items: Dirent[];
    try {
      items = await readdir(fsPath, { withFileTypes: true });
    } catch {
      return;
    }
    items.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    const files: Dirent[] = [];
    for (const item of items) {
      if (isGitSegment(item.name)) continue;
      const child = rel ? `${rel}/${item.name}` : item.name;
      if (item.isDirectory()) {
        if (depth >= 64 || SKIPPED_DIRS.has(item.name) || rules.matches(child, true)) continue;
        const inner = path.join(fsPath, item.name);
        yield* visit(inner, child, rules.child(child, ignoreText(inner), false), depth + 1);
      } else if (item.isFile() && !rules.matches(child, false)) {
        files.push(item);
      }
    }
    for (const item of files) yield { rel: rel ? `${rel}/${item.name}` : item.name, fsPath: path.join(fsPath, item.name) };
  }
  yield* visit(root, "", new IgnoreRules().child("", ignoreText(root), false), 0);
}

export async function projectFiles(root: string): Promise<{ files: string[]; truncated: boolean }> {
  const files: string[] = [];
  for await (const file of walkProjectFiles(root)) {
    if (files.length >= MAX_PROJECT_FILES) return { files, truncated: true };
    files.push(file.rel);
  }
  return { files, truncated: false };
}

export interface SearchOptions {
  query: string;
  regex: boolean;
  caseSensitive: boolean;
  maxMatches?: number;
}

export interface SearchMatchOut {
  line: number;
  column: number;
  preview: string;
  from: number;
  to: number;
}

/** The pattern of a search, or a 422 saying why it is unusable. */
export function searchPattern(options: SearchOptions): RegExp {
  if (options.query === "") throw invalid("q", "required");
  if (options.query.length > MAX_QUERY) throw invalid("q", `must be at most ${MAX_QUERY} characters`);
  const source = options.regex ? options.query : options.query.replace(/[\\^$.*+?()[\]{}|/-]/g, "\\$&");
  try {
    return new RegExp(source, options.caseSensitive ? "u" : "iu");
  } catch (error) {
    throw invalid("q", "invalid regular expression: " + (error instanceof Error ? error.message : String(error)));
  }
}

async function readText(fsPath: string): Promise<string | null> {
  let handle;
  try {
    handle = await open(fsPath, "r");
    const stat = await handle.stat();
    if (!stat.isFile() || stat.size > MAX_SEARCH_FILE_BYTES) return null;
    const data = await handle.readFile();
    if (data.length > MAX_SEARCH_FILE_BYTES || data.subarray(0, BINARY_PROBE).includes(0)) return null;
    const text = data.toString("utf8");
    return text.startsWith("\ufeff") ? text.slice(1) : text;
  } catch {
    return null;
  } finally {
    await handle?.close();
  }
}

function preview(line: string, start: number, end: number): Pick<SearchMatchOut, "preview" | "from" | "to"> {
  if (line.length <= PREVIEW_CHARS) return { preview: line, from: start, to: end };
  const lead = Math.max(0, Math.min(start - 40, line.length - PREVIEW_CHARS));
  return { preview: line.slice(lead, lead + PREVIEW_CHARS), from: start - lead, to: Math.min(end, lead + PREVIEW_CHARS) - lead };
}

/** Matching lines grouped by file, bounded in matches, file size and time. */
export async function searchProject(root: string, options: SearchOptions): Promise<{ files: { path: string; matches: SearchMatchOut[] }[]; matches: number; searched: number; truncated: boolean }> {
  const pattern = searchPattern(options);
  const global = new RegExp(pattern.source, pattern.flags + "g");
  const max = options.maxMatches ?? MAX_SEARCH_MATCHES;
  const deadline = Date.now() + SEARCH_BUDGET_MS;
  const results: { path: string; matches: SearchMatchOut[] }[] = [];
  let count = 0;
  let searched = 0;
  let truncated = false;
  // Files are read a batch at a time, since each read waits on the file system's thread pool;
  // they are searched in the tree's order all the same.
  const walker = walkProjectFiles(root);
  let walked = false;
  try {
    while (!walked && !truncated) {
      const batch: { rel: string; fsPath: string }[] = [];
      while (!walked && batch.length < READ_BATCH) {
        const next = await walker.next();
        if (next.done) walked = true;
        else batch.push(next.value);
      }
      const texts = await Promise.all(batch.map((file) => readText(file.fsPath)));
      for (let f = 0; f < batch.length && !truncated; f++) {
        if (count >= max || Date.now() > deadline) {
          truncated = true;
          break;
        }
        const text = texts[f];
        if (text === null || text === undefined) continue;
        searched++;
        const found: SearchMatchOut[] = [];
        const lines = text.split("\n");
        for (let i = 0; i < lines.length; i++) {
          const line = lines[i]!.endsWith("\r") ? lines[i]!.slice(0, -1) : lines[i]!;
          const match = firstRealMatch(global, line);
          if (!match) continue;
          found.push({ ...preview(line, match.index, match.index + match.length), line: i + 1, column: match.index + 1 });
          if (++count >= max) {
            truncated = true;
            break;
          }
        }
        if (found.length > 0) results.push({ path: batch[f]!.rel, matches: found });
      }
    }
  } finally {
    await walker.return(undefined);
  }
  return { files: results, matches: count, searched, truncated };
}

/** The first non-empty match in a line: an empty match ("x*") would mark every line. */
function firstRealMatch(global: RegExp, line: string): { index: number; length: number } | null {
  global.lastIndex = 0;
  for (let match = global.exec(line); match; match = global.exec(line)) {
    if (match[0].length > 0) return { index: match.index, length: match[0].length };
    global.lastIndex = match.index + 1;
    if (global.lastIndex > line.length) break;
  }
  return null;
}
