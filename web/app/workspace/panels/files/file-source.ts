/**
 * Where the editor's files are, behind one interface. A project with a folder on this computer is
 * worked on through the local agent (inside the desktop host only); every other project, on the
 * desktop too, through the service. Reads are exact or fail: the text comes with its format and
 * hash, a binary or over-large file says so, and a failure is an error, never an empty file.
 */
import { ApiError, api } from "../../../../lib/api.ts";
import {
  AgentHttpError,
  listLocalFolder,
  listLocalProjectFiles,
  localFileOp,
  normalizeSearchAnswer,
  readLocalFile,
  saveLocalFileChecked,
  searchLocalFiles,
  type SearchAnswer,
} from "../../../../lib/agent.ts";
import { invokeHost } from "../../../../lib/desktop.ts";
import { errorMessage } from "../../../../lib/error-message.ts";
import { isFileEntry } from "./file-entry.ts";
import { serverPath, workspaceSubPath } from "./project-paths.ts";
import { base64OfText, decodeBytes, splitFormat, type TextFormat } from "./text-format.ts";

export type { SearchAnswer };

/** One entry of a folder listing; paths are relative to the project folder. */
export interface TreeEntry {
  name: string;
  path: string;
  type: "file" | "dir";
  size?: number;
  /** Named by the project's .gitignore: shown dimmed, left out of quick open and search. */
  ignored?: boolean;
}

export type FileRead =
  | { kind: "text"; text: string; format: TextFormat; sha256: string }
  | { kind: "binary"; size: number | null }
  | { kind: "too_large"; size: number | null };

/** A save went through (with the file's new hash), or the file had changed on disk. */
export type SaveOutcome = { ok: true; sha256: string } | { ok: false; sha256: string | null };

/** Where the files are, for the panel's header. */
export interface FilePlace {
  kind: "local" | "service";
  folder: string;
}

export type SourceErrorCode = "unavailable" | "not_found" | "exists" | "no_project" | "refused" | "failed";

/**
 * A failed file call: a code the panel picks its text by, and the underlying reason; `cause` is
 * the service's or the agent's failure it came from, whose own sentence the panel may show.
 */
export class FileSourceError extends Error {
  constructor(
    readonly code: SourceErrorCode,
    message: string,
    cause?: unknown,
  ) {
    super(message, cause === undefined ? undefined : { cause });
    this.name = "FileSourceError";
  }
}

export interface SearchOptions {
  regex: boolean;
  caseSensitive: boolean;
}

export interface FileSource {
  readonly place: FilePlace;
  listFolder(path: string): Promise<{ entries: TreeEntry[]; truncated: boolean }>;
  /** Every file of the project that is not ignored (quick open). */
  projectFiles(): Promise<string[]>;
  read(path: string, sizeHint?: number): Promise<FileRead>;
  /**
   * Writes `raw` (the whole file, in its own format) when the file's hash is still `expected`
   * (null: it must not exist); `undefined` overwrites whatever is there.
   */
  save(path: string, raw: string, expected: string | null | undefined): Promise<SaveOutcome>;
  search(query: string, options: SearchOptions): Promise<SearchAnswer>;
  create(path: string, type: "file" | "dir"): Promise<void>;
  rename(path: string, to: string): Promise<void>;
  remove(path: string): Promise<void>;
  /**
   * Hands a file to the desktop's own handler ("open") or shows the folder that holds it
   * ("reveal"); only files on this computer have it. Raises `refused` for what the host will not
   * open (a program file, a path leading out of the project).
   */
  openWithSystem?(path: string, action: SystemOpenAction): Promise<void>;
}

export type SystemOpenAction = "open" | "reveal";

/** The host's answers that mean "not this file", as against a handler that failed. */
const HOST_REFUSALS = ["failed to open path: a program file is not opened", "failed to open path: the path leads out of the folder"];

/** Opens a file of the local folder through the host, which checks that it lies inside it. */
async function openThroughHost(folder: string, path: string, action: SystemOpenAction): Promise<void> {
  try {
    await invokeHost("open_local_path", { folder, path, action });
  } catch (error) {
    const message = errorMessage(error);
    throw new FileSourceError(HOST_REFUSALS.includes(message) ? "refused" : "failed", message);
  }
}

function fromAgent(error: unknown): FileSourceError {
  if (error instanceof FileSourceError) return error;
  if (error instanceof AgentHttpError) {
    const code = error.status === 404 ? "not_found" : error.status === 409 ? "exists" : "failed";
    return new FileSourceError(code, error.agentError || error.message, error);
  }
  return new FileSourceError("failed", errorMessage(error));
}

async function viaAgent<T>(call: () => Promise<T | null>): Promise<T> {
  let answer: T | null;
  try {
    answer = await call();
  } catch (error) {
    throw fromAgent(error);
  }
  if (answer === null) throw new FileSourceError("unavailable", "local agent unavailable");
  return answer;
}

/** The files of the folder `folder` on this computer, through the local agent. */
export function localFileSource(folder: string): FileSource {
  return {
    place: { kind: "local", folder },
    openWithSystem: (path, action) => openThroughHost(folder, path, action),
    async listFolder(path) {
      const answer = await viaAgent(() => listLocalFolder(folder, path));
      return { entries: answer.entries.map(({ name, path, type, size, ignored }) => ({ name, path, type, size, ignored })), truncated: answer.truncated };
    },
    async projectFiles() {
      return (await viaAgent(() => listLocalProjectFiles(folder))).files;
    },
    async read(path) {
      const read = await viaAgent(() => readLocalFile(folder, path));
      if (read.kind === "too_large") return { kind: "too_large", size: read.size };
      const decoded = decodeBytes(read.bytes);
      if (decoded.kind === "binary") return { kind: "binary", size: read.size };
      return { kind: "text", text: decoded.text, format: decoded.format, sha256: read.sha256 };
    },
    async save(path, raw, expected) {
      const answer = await viaAgent(() => saveLocalFileChecked(folder, path, base64OfText(raw), expected));
      return answer.ok ? { ok: true, sha256: answer.sha256 } : { ok: false, sha256: answer.sha256 };
    },
    search: (query, options) => viaAgent(() => searchLocalFiles(folder, query, options)),
    async create(path, type) {
      await viaAgent(() => localFileOp(folder, { op: "create", path, type }));
    },
    async rename(path, to) {
      await viaAgent(() => localFileOp(folder, { op: "rename", path, to }));
    },
    async remove(path) {
      await viaAgent(() => localFileOp(folder, { op: "delete", path }));
    },
  };
}

function fromService(error: unknown): FileSourceError {
  if (error instanceof ApiError) {
    const code = error.status === 404 ? "not_found" : error.status === 409 ? "exists" : "failed";
    return new FileSourceError(code, error.message, error);
  }
  return new FileSourceError("failed", errorMessage(error));
}

async function viaService<T>(call: () => Promise<T>): Promise<T> {
  try {
    return await call();
  } catch (error) {
    throw fromService(error);
  }
}

const encode = encodeURIComponent;

/**
 * The files of a service project; `projectFolder` is the effective folder ("/workspace" without a
 * project, when the tree shows every project's folder and search has nothing to search).
 */
export function serviceFileSource(projectFolder: string): FileSource {
  const sub = workspaceSubPath(projectFolder);
  const toServer = (path: string) => serverPath(sub, path);
  const prefix = sub === "" ? "" : sub + "/";
  const toTree = (path: string) => (prefix !== "" && path.startsWith(prefix) ? path.slice(prefix.length) : path);
  const needProject = () => {
    if (sub === "") throw new FileSourceError("no_project", "no project");
  };
  return {
    place: { kind: "service", folder: projectFolder },
    async listFolder(path) {
      if (sub === "" && path === "") {
        const all = await viaService(() => api.get<unknown>("/workspace/files"));
        const entries = (Array.isArray(all) ? all.filter(isFileEntry) : [])
          .filter((entry) => entry.type === "dir" && !entry.path.includes("/"))
          .map((entry) => ({ name: entry.path, path: entry.path, type: "dir" as const }));
        return { entries, truncated: false };
      }
      const answer = await viaService(() => api.get<{ entries?: unknown; truncated?: unknown }>("/workspace/folder?path=" + encode(toServer(path))));
      const entries: TreeEntry[] = [];
      for (const item of Array.isArray(answer?.entries) ? answer.entries : []) {
        if (!isFileEntry(item) || typeof item.name !== "string") continue;
        entries.push({
          name: item.name,
          path: toTree(item.path),
          type: item.type,
          size: typeof item.size === "number" ? item.size : undefined,
          ignored: item.ignored === true,
        });
      }
      return { entries, truncated: answer?.truncated === true };
    },
    async projectFiles() {
      if (sub === "") {
        const all = await viaService(() => api.get<unknown>("/workspace/files"));
        return (Array.isArray(all) ? all.filter(isFileEntry) : []).filter((entry) => entry.type === "file").map((entry) => entry.path);
      }
      const answer = await viaService(() => api.get<{ files?: unknown }>("/workspace/project-files?path=" + encode(sub)));
      return (Array.isArray(answer?.files) ? answer.files : []).filter((item): item is string => typeof item === "string").map(toTree);
    },
    async read(path, sizeHint) {
      let answer: { content?: unknown; sha256?: unknown };
      try {
        answer = await api.get<{ content?: unknown; sha256?: unknown }>("/workspace/file?path=" + encode(toServer(path)));
      } catch (error) {
        if (error instanceof ApiError && error.status === 413) return { kind: "too_large", size: sizeHint ?? null };
        if (error instanceof ApiError && error.status === 415) return { kind: "binary", size: sizeHint ?? null };
        throw fromService(error);
      }
      if (typeof answer?.content !== "string" || typeof answer.sha256 !== "string") throw new FileSourceError("failed", "malformed answer");
      return { kind: "text", ...splitFormat(answer.content), sha256: answer.sha256 };
    },
    async save(path, raw, expected) {
      const body: Record<string, unknown> = { path: toServer(path), content: raw };
      if (expected !== undefined) body.expected_sha256 = expected;
      try {
        const answer = await api.post<{ sha256?: unknown }>("/workspace/file", body);
        return { ok: true, sha256: typeof answer?.sha256 === "string" ? answer.sha256 : "" };
      } catch (error) {
        if (error instanceof ApiError && error.status === 409) {
          const now = (error.detail as { sha256?: unknown } | undefined)?.sha256;
          return { ok: false, sha256: typeof now === "string" ? now : null };
        }
        throw fromService(error);
      }
    },
    async search(query, options) {
      needProject();
      const params = new URLSearchParams({ path: sub, q: query });
      if (options.regex) params.set("regex", "1");
      if (options.caseSensitive) params.set("case", "1");
      const answer = await viaService(() => api.get<Record<string, unknown>>("/workspace/search?" + params.toString()));
      const normal = normalizeSearchAnswer(answer ?? {});
      return { ...normal, files: normal.files.map((file) => ({ ...file, path: toTree(file.path) })) };
    },
    async create(path, type) {
      await viaService(() => api.post("/workspace/entry", { path: toServer(path), type }));
    },
    async rename(path, to) {
      await viaService(() => api.post("/workspace/rename", { path: toServer(path), to: toServer(to) }));
    },
    async remove(path) {
      await viaService(() => api.post("/workspace/delete", { path: toServer(path) }));
    },
  };
}
