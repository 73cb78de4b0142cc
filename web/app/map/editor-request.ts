/**
 * The way from the map to the workspace's editor. The map is a page of its own, so a click on a
 * leaf leaves a request in the tab's session storage and goes to the workspace. The workspace
 * takes the request once as it starts and opens the file only when its own project list has the
 * same project current: a path means nothing in another project's folder.
 */
import { effect, type ReadonlySignal } from "@preact/signals";
import { readSession, removeSession, writeSession } from "../../lib/storage/storage.ts";
import { MAP_OPEN_FILE_KEY } from "../../lib/storage/keys.ts";


export interface EditorFileRequest {
  projectId: string;
  /** The file's path inside the project folder, with "/" between its parts. */
  path: string;
}

/** A path the editor may be asked to open: relative, inside the project, no empty or ".." part. */
export function isProjectFilePath(path: string): boolean {
  if (path === "" || path.startsWith("/") || path.includes("\\") || path.includes("\0")) return false;
  return path.split("/").every((part) => part !== "" && part !== "." && part !== "..");
}

/** Leaves the request for the workspace page the caller goes to next. */
export function requestEditorFile(request: EditorFileRequest): void {
  if (request.projectId !== "" && isProjectFilePath(request.path)) writeSession(MAP_OPEN_FILE_KEY, JSON.stringify(request));
}

/** The request left for this page, taken out of storage so that a reload does not repeat it. */
export function takeEditorFileRequest(): EditorFileRequest | null {
  const raw = readSession(MAP_OPEN_FILE_KEY);
  if (raw === null) return null;
  removeSession(MAP_OPEN_FILE_KEY);
  try {
    const parsed = JSON.parse(raw) as Partial<EditorFileRequest> | null;
    const { projectId, path } = parsed ?? {};
    if (typeof projectId !== "string" || projectId === "" || typeof path !== "string" || !isProjectFilePath(path)) return null;
    return { projectId, path };
  } catch {
    return null;
  }
}

export interface ProjectsView {
  status: ReadonlySignal<string>;
  currentId: ReadonlySignal<string | null>;
}

/**
 * Opens the requested file once the project list has loaded and named its current project:
 * with `open` when that is the request's project, and not at all otherwise. The list says it is
 * done a moment before it names the current project, so both are waited for. A failed load waits
 * for the next one (the workspace's retry), so a service that answers late still gets the file
 * opened.
 */
export function followEditorFileRequest(request: EditorFileRequest | null, projects: ProjectsView, open: (path: string) => void): () => void {
  if (!request) return () => undefined;
  let settled = false;
  return effect(() => {
    const current = projects.currentId.value;
    if (settled || projects.status.value !== "done" || current === null) return;
    settled = true;
    if (current === request.projectId) open(request.path);
  });
}
