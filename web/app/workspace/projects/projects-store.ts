/**
 * The list of projects, the current project and its persistence. The workspace and the map page
 * each create one store; the store's reload is the only place that reads GET `/projects`.
 */
import { computed, signal, type ReadonlySignal } from "@preact/signals";
import type { Project } from "@quorix/protocol";
import { ApiError, UNAUTHORIZED, api, getToken } from "../../../lib/api.ts";
import { readStorage, writeStorage } from "../../../lib/storage/storage.ts";
import { CURRENT_PROJECT_KEY } from "../../../lib/storage/keys.ts";
import { forgetLastProjects, loadLastProjects, saveLastProjects } from "./last-projects.ts";

/** The fields of a project the interface reads; a project made by the new-project dialog has just these. */
export type ProjectItem = Pick<Project, "id" | "name" | "project_dir" | "folder_path" | "created_at">;

export type ProjectsStatus = "idle" | "loading" | "done" | "error";

/** UI storage key of the current project's id. */

export interface ProjectsStore {
  readonly projects: ReadonlySignal<readonly ProjectItem[]>;
  readonly currentId: ReadonlySignal<string | null>;
  /** The project in the list whose id is the current id, or null. */
  readonly current: ReadonlySignal<ProjectItem | null>;
  readonly status: ReadonlySignal<ProjectsStatus>;
  /** Reads the list again; without a session it does nothing. */
  load(): Promise<void>;
  /** Makes a project current, adding it at the front when the list does not hold it yet. */
  setCurrent(project: ProjectItem): void;
  /** Forgets the list and the current project (sign-out); answers still on their way are dropped. */
  clear(): void;
  /** The page holding the store went away: answers still on their way are dropped. */
  dispose(): void;
}

export interface ProjectsStoreOptions {
  /** Start loading at once (the default), as the page that holds the store starts. */
  autoLoad?: boolean;
}

/** The new current id after a load: the stored one if listed, else the first project, else none. */
export function pickCurrentId(projects: readonly ProjectItem[], storedId: string | null): string | null {
  if (storedId !== null && projects.some((p) => p.id === storedId)) return storedId;
  return projects[0]?.id ?? null;
}

/** The service client raises its own "unauthorized" error (without a status) once it has ended the session. */
function isRejectedSession(error: unknown): boolean {
  return error instanceof ApiError && (error.status === 401 || error.message === UNAUTHORIZED);
}

function asProjectList(answer: unknown): ProjectItem[] {
  return Array.isArray(answer) ? (answer as ProjectItem[]) : [];
}

export function createProjectsStore(options: ProjectsStoreOptions = {}): ProjectsStore {
  const projects = signal<readonly ProjectItem[]>([]);
  const currentId = signal<string | null>(null);
  const status = signal<ProjectsStatus>("idle");
  const current = computed(() => projects.value.find((p) => p.id === currentId.value) ?? null);
  let disposed = false;
  // Only the latest load may write: an older answer arriving late must not replace a newer list.
  let loadTurn = 0;
  // The last session's list is on screen: its refresh runs without going back to "loading".
  let showingLast = false;

  async function load(): Promise<void> {
    if (disposed || getToken() === "") return;
    const turn = ++loadTurn;
    if (!showingLast) status.value = "loading";
    try {
      const list = asProjectList(await api.get<unknown>("/projects"));
      if (disposed || turn !== loadTurn) return;
      showingLast = false;
      projects.value = list;
      status.value = "done";
      saveLastProjects(getToken(), list);
      const next = pickCurrentId(list, readStorage(CURRENT_PROJECT_KEY));
      if (next !== null) {
        currentId.value = next;
        writeStorage(CURRENT_PROJECT_KEY, next);
      }
    } catch (error) {
      if (disposed || turn !== loadTurn) return;
      // A rejected session has already been dealt with by the service client; the old list stays.
      status.value = isRejectedSession(error) ? "done" : "error";
    }
  }

  function setCurrent(project: ProjectItem): void {
    if (!projects.peek().some((p) => p.id === project.id)) projects.value = [project, ...projects.peek()];
    currentId.value = project.id;
    writeStorage(CURRENT_PROJECT_KEY, project.id);
  }

  const store: ProjectsStore = {
    projects,
    currentId,
    current,
    status,
    load,
    setCurrent,
    clear: () => {
      loadTurn++;
      showingLast = false;
      forgetLastProjects();
      projects.value = [];
      currentId.value = null;
      status.value = "idle";
    },
    dispose: () => {
      disposed = true;
    },
  };
  if (options.autoLoad ?? true) {
    // The list the last session read draws the page at once; the load replaces it.
    const last = loadLastProjects(getToken());
    if (last !== null) {
      showingLast = true;
      projects.value = last;
      currentId.value = pickCurrentId(last, readStorage(CURRENT_PROJECT_KEY));
      status.value = "done";
    }
    void load();
  }
  return store;
}
