/**
 * The editor's file calls on the local agent: exact reads, saves checked against what was read,
 * one folder's listing, the project's file names, search in files, and new file, new folder,
 * rename and delete. Each call binds the project folder first and names the root it means, so
 * a folder bound meanwhile by another caller is bound again rather than read or changed.
 *
 * Like the other agent calls, no agent gives null; the agent refusing a request raises
 * `AgentHttpError` with its status (404 missing, 409 exists, 400 and 422 refused) and reason.
 */
import { isDesktop } from "../desktop.ts";
import { agentPost, bindAgentProject, currentBinding, ensureLocalAgent } from "./client.ts";
import { AgentHttpError, isAgentUnavailable } from "./errors.ts";

/** A read: the exact bytes with their hash, or only the size of a file too large to open. */
export type LocalRead =
  | { kind: "bytes"; bytes: Uint8Array; size: number; mtimeMs: number; sha256: string }
  | { kind: "too_large"; size: number; mtimeMs: number };

/** A checked save: written (with the new hash), or refused because the file changed on disk. */
export type LocalSave = { ok: true; sha256: string; mtimeMs: number } | { ok: false; conflict: true; sha256: string | null };

export interface LocalFolderEntry {
  name: string;
  path: string;
  type: "file" | "dir";
  size?: number;
  ignored?: boolean;
  link?: boolean;
}

export interface SearchMatch {
  line: number;
  column: number;
  preview: string;
  /** The match's place in `preview`. */
  from: number;
  to: number;
}

export interface SearchAnswer {
  files: { path: string; matches: SearchMatch[] }[];
  matches: number;
  truncated: boolean;
}

export type LocalFileOp = { op: "create"; path: string; type: "file" | "dir" } | { op: "rename"; path: string; to: string } | { op: "delete"; path: string };

/** A search reads every file of the project; the agent stops itself after 15 s. */
const SEARCH_TIMEOUT_MS = 60_000;
/** A 5 MiB read is about 7 MB of JSON. */
const READ_TIMEOUT_MS = 60_000;

const BINDING_CHANGED = "another project folder is bound";

/** Binds `folder` on the agent again, past the page's memory of the binding. */
async function bindAgain(folder: string): Promise<void> {
  const hs = await ensureLocalAgent();
  if (!hs) return;
  await agentPost("/admin/project", { project_id: "local", dir: folder }, hs.admin_token);
}

/** One file call in `folder`; null without an agent. */
async function filesCall<T>(folder: string, path: string, body: Record<string, unknown>, timeoutMs?: number): Promise<T | null> {
  if (!isDesktop()) return null;
  for (let attempt = 1; ; attempt++) {
    try {
      await bindAgentProject(folder);
      const root = currentBinding()?.root;
      return await agentPost<T>(path, root ? { ...body, expect_root: root } : body, undefined, timeoutMs);
    } catch (error) {
      if (isAgentUnavailable(error)) return null;
      if (attempt === 1 && error instanceof AgentHttpError && error.status === 409 && error.agentError === BINDING_CHANGED) {
        await bindAgain(folder);
        continue;
      }
      throw error;
    }
  }
}

function bytesOfBase64(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

const num = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);

/** Reads a file of `folder` whole (up to 5 MiB); a larger one answers its size only. */
export async function readLocalFile(folder: string, path: string): Promise<LocalRead | null> {
  const answer = await filesCall<Record<string, unknown>>(folder, "/read_file", { path }, READ_TIMEOUT_MS);
  if (!answer) return null;
  if (answer.too_large === true) return { kind: "too_large", size: num(answer.size), mtimeMs: num(answer.mtime_ms) };
  if (typeof answer.data_b64 !== "string" || typeof answer.sha256 !== "string") throw new Error("local agent /read_file: malformed answer");
  return { kind: "bytes", bytes: bytesOfBase64(answer.data_b64), size: num(answer.size), mtimeMs: num(answer.mtime_ms), sha256: answer.sha256 };
}

/**
 * Writes `dataB64` to a file of `folder` when the file's hash is still `expected` (null: the
 * file must not exist); `undefined` writes whatever is there now (the person chose to overwrite).
 */
export async function saveLocalFileChecked(folder: string, path: string, dataB64: string, expected: string | null | undefined): Promise<LocalSave | null> {
  const body: Record<string, unknown> = { path, data_b64: dataB64 };
  if (expected !== undefined) body.expected_sha256 = expected;
  const answer = await filesCall<Record<string, unknown>>(folder, "/save_file", body, READ_TIMEOUT_MS);
  if (!answer) return null;
  if (answer.conflict === true) return { ok: false, conflict: true, sha256: typeof answer.sha256 === "string" ? answer.sha256 : null };
  if (answer.ok !== true || typeof answer.sha256 !== "string") throw new Error("local agent /save_file: malformed answer");
  return { ok: true, sha256: answer.sha256, mtimeMs: num(answer.mtime_ms) };
}

/** The entries of one folder of `folder` ("" for its top). */
export async function listLocalFolder(folder: string, path: string): Promise<{ entries: LocalFolderEntry[]; truncated: boolean } | null> {
  const answer = await filesCall<{ entries?: unknown; truncated?: unknown }>(folder, "/list_folder", { path });
  if (!answer) return null;
  const entries = Array.isArray(answer.entries) ? answer.entries.filter(isFolderEntry) : [];
  return { entries, truncated: answer.truncated === true };
}

function isFolderEntry(value: unknown): value is LocalFolderEntry {
  if (value === null || typeof value !== "object") return false;
  const v = value as Record<string, unknown>;
  return typeof v.name === "string" && typeof v.path === "string" && (v.type === "file" || v.type === "dir");
}

/** Every file path of the project that is not ignored (quick open). */
export async function listLocalProjectFiles(folder: string): Promise<{ files: string[]; truncated: boolean } | null> {
  const answer = await filesCall<{ files?: unknown; truncated?: unknown }>(folder, "/list_files", {}, SEARCH_TIMEOUT_MS);
  if (!answer) return null;
  const files = Array.isArray(answer.files) ? answer.files.filter((item): item is string => typeof item === "string") : [];
  return { files, truncated: answer.truncated === true };
}

/** Searches the project's files; the agent only reads. */
export async function searchLocalFiles(folder: string, query: string, options: { regex: boolean; caseSensitive: boolean }): Promise<SearchAnswer | null> {
  const answer = await filesCall<Record<string, unknown>>(folder, "/search", { query, regex: options.regex, case: options.caseSensitive }, SEARCH_TIMEOUT_MS);
  if (!answer) return null;
  return normalizeSearchAnswer(answer);
}

/** A search answer from the agent or the service, trusted no further than its shape. */
export function normalizeSearchAnswer(answer: Record<string, unknown>): SearchAnswer {
  const files: SearchAnswer["files"] = [];
  for (const file of Array.isArray(answer.files) ? answer.files : []) {
    if (file === null || typeof file !== "object") continue;
    const { path, matches } = file as { path?: unknown; matches?: unknown };
    if (typeof path !== "string" || !Array.isArray(matches)) continue;
    const kept: SearchMatch[] = [];
    for (const m of matches) {
      if (m === null || typeof m !== "object") continue;
      const v = m as Record<string, unknown>;
      if (typeof v.preview !== "string") continue;
      kept.push({ line: num(v.line), column: num(v.column), preview: v.preview, from: num(v.from), to: num(v.to) });
    }
    files.push({ path, matches: kept });
  }
  return { files, matches: num(answer.matches), truncated: answer.truncated === true };
}

/** Makes, renames or deletes an entry of the project; the agent never replaces an existing one. */
export async function localFileOp(folder: string, op: LocalFileOp): Promise<{ path: string } | null> {
  const answer = await filesCall<{ path?: unknown }>(folder, "/file_op", { ...op });
  if (!answer) return null;
  return { path: typeof answer.path === "string" ? answer.path : op.path };
}
