/**
 * Where the editor's files come from. Inside the desktop host they are the files on this
 * computer, reached through the local agent (a listing, `cat`, and the agent's confined write);
 * in a browser they are the project's files on the service.
 */
import { api } from "../../../../lib/api.ts";
import { runLocalCommand, saveLocalFile, textToBase64 } from "../../../../lib/agent.ts";
import { isFileEntry, type FileEntry } from "./file-entry.ts";
import { LISTING_COMMAND, parseListing, readCommand } from "./local-commands.ts";
import { entriesOfProject, serverPath, workspaceSubPath } from "./project-paths.ts";

export interface FileSource {
  /** The project's entries with tree paths; raises on failure. */
  list(): Promise<FileEntry[]>;
  /** A file's text; raises when it cannot be read. */
  read(treePath: string): Promise<string>;
  /** Writes the whole text; raises on failure. */
  save(treePath: string, text: string): Promise<void>;
}

/** The files of a service project; `projectFolder` is the effective folder ("/workspace" without a project). */
export function serviceFileSource(projectFolder: string): FileSource {
  const subPath = workspaceSubPath(projectFolder);
  return {
    async list() {
      const answer = await api.get<unknown>("/workspace/files");
      return Array.isArray(answer) ? entriesOfProject(answer.filter(isFileEntry), subPath) : [];
    },
    async read(treePath) {
      const answer = await api.get<{ content?: unknown }>("/workspace/file?path=" + encodeURIComponent(serverPath(subPath, treePath)));
      return typeof answer?.content === "string" ? answer.content : "";
    },
    async save(treePath, text) {
      await api.post("/workspace/file", { path: serverPath(subPath, treePath), content: text });
    },
  };
}

/** Raised when the local agent did not write the file; the editor shows its own text for it. */
export class LocalSaveError extends Error {
  constructor() {
    super("local write failed");
    this.name = "LocalSaveError";
  }
}

/**
 * The files in `localFolder` on this computer, or in the folder the agent has bound last when it
 * is empty. No agent, or a command the person did not allow, reads as an empty list or an empty
 * file; a folder problem (nothing bound at all) raises and the list stays empty.
 */
export function localFileSource(localFolder: string): FileSource {
  return {
    async list() {
      const answer = await runLocalCommand(LISTING_COMMAND, localFolder);
      const stdout = typeof answer?.stdout === "string" ? answer.stdout : "";
      return stdout.trim() === "" ? [] : parseListing(stdout);
    },
    async read(treePath) {
      const answer = await runLocalCommand(readCommand(treePath), localFolder);
      return typeof answer?.stdout === "string" ? answer.stdout : "";
    },
    async save(treePath, text) {
      const target = localFolder === "" ? treePath : localFolder + "/" + treePath;
      const written = await saveLocalFile(target, textToBase64(text), localFolder || undefined);
      if (written === null) throw new LocalSaveError();
    },
  };
}
