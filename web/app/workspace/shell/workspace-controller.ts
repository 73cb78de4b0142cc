/**
 * The shell's own steps: the session check and its retry, what follows a sign-in, logout, and
 * the reloads of the task list and the limits summary. The page creates one controller; its
 * late answers are dropped once the page has gone.
 */
import { effect } from "@preact/signals";
import type { AuthMe, LimitsInfo, Task } from "@quorix/protocol";
import { api, clearToken } from "../../../lib/api.ts";
import { connection } from "../../../lib/connection.ts";
import { clearPersonalChatData, currentChatTaskId } from "../chat/index.ts";
import { createProjectsStore, type ProjectsStore } from "../projects/index.ts";
import { checkSession } from "../session/session-check.ts";
import { followEditorFileRequest, takeEditorFileRequest } from "../../map/editor-request.ts";
import { openFileInEditor } from "./commands.ts";
import { createWorkspaceState, keepOpenPanel, type WorkspaceState } from "./workspace-state.ts";

export interface ControllerOptions {
  desktop: boolean;
  /** Page navigation (the browser's way out to "/login"); tests pass their own. */
  navigate: (path: string) => void;
}

export interface WorkspaceController {
  state: WorkspaceState;
  projects: ProjectsStore;
  desktop: boolean;
  start(): Promise<void>;
  retry(): Promise<void>;
  afterSignIn(): Promise<void>;
  logout(): void;
  reloadTasks(): Promise<void>;
  reloadLimits(): Promise<void>;
  /** Something changed in the sidebar or the archive: projects and chats are read again. */
  changed(): void;
  navigate(path: string): void;
  dispose(): void;
}

/** The task list is read again this often while any task of it is under way (the chat's own pace). */
export const TASK_LIST_REFRESH_MS = 3000;

const ACTIVE_STATUSES = new Set(["queued", "scheduled", "running"]);

/** True while some task of the list may still change its status on its own. */
export function anyTaskActive(tasks: readonly Pick<Task, "status">[]): boolean {
  return tasks.some((task) => ACTIVE_STATUSES.has(task.status));
}

export function createWorkspaceController(options: ControllerOptions): WorkspaceController {
  const state = createWorkspaceState();
  const projects = createProjectsStore();
  let disposed = false;
  let checkTurn = 0;
  // Task and limits loads happen once per valid session; a new sign-in allows them again.
  let sessionDataLoaded = false;

  async function reloadTasks(): Promise<void> {
    try {
      const answer = await api.get<unknown>("/tasks");
      if (!disposed && Array.isArray(answer)) state.tasks.value = answer as Task[];
    } catch {
      // The old list stays: a failed background reload is not worth a notice.
    }
  }

  async function reloadLimits(): Promise<void> {
    try {
      const answer = await api.get<LimitsInfo>("/limits/me");
      if (!disposed) state.limits.value = answer;
    } catch {
      if (!disposed) state.limits.value = null;
    }
  }

  // The sidebar stays live: the list is read again while any task is under way, and whenever the
  // chat starts or stops following a task (a new chat to show, or a status that just ended).
  let refreshTimer: ReturnType<typeof setTimeout> | null = null;
  const stopRefreshing = () => {
    if (refreshTimer !== null) clearTimeout(refreshTimer);
    refreshTimer = null;
  };
  const stopListWatch = effect(() => {
    const active = state.session.value === "valid" && anyTaskActive(state.tasks.value);
    stopRefreshing();
    if (!active || disposed) return;
    refreshTimer = setTimeout(() => {
      refreshTimer = null;
      void reloadTasks();
    }, connection.pollDelay(TASK_LIST_REFRESH_MS));
  });
  const stopPanelWatch = effect(() => keepOpenPanel(state.openPanel.value));
  // A leaf clicked on the map page brought the person here to see that file.
  const stopEditorRequest = followEditorFileRequest(takeEditorFileRequest(), projects, (path) => openFileInEditor(state, path));
  let followedBefore = currentChatTaskId.peek();
  const stopChatWatch = effect(() => {
    const followed = currentChatTaskId.value;
    if (followed === followedBefore) return;
    followedBefore = followed;
    if (state.session.peek() === "valid") void reloadTasks();
  });

  function loadSessionData(): void {
    if (sessionDataLoaded) return;
    sessionDataLoaded = true;
    void reloadTasks();
    void reloadLimits();
  }

  async function runSessionCheck(): Promise<void> {
    const turn = ++checkTurn;
    state.session.value = "checking";
    const result = await checkSession(options.desktop);
    if (disposed || turn !== checkTurn) return;
    state.user.value = result.user;
    state.session.value = result.session;
    if (result.session === "invalid" && !options.desktop) options.navigate("/login");
    if (result.session === "valid") loadSessionData();
  }

  // When the service answers again after an outage, what could not load meanwhile is read again,
  // so a workspace opened while the service was down fills in without a reload.
  const stopReloadOnReconnect = connection.onReconnect(() => {
    if (disposed || state.session.peek() !== "valid") return;
    if (projects.status.peek() !== "done") void projects.load();
    void reloadTasks();
    void reloadLimits();
  });

  const controller: WorkspaceController = {
    state,
    projects,
    desktop: options.desktop,
    start: runSessionCheck,
    async retry() {
      await Promise.all([runSessionCheck(), projects.load()]);
    },
    async afterSignIn() {
      checkTurn++;
      state.session.value = "valid";
      state.signInDismissed.value = false;
      sessionDataLoaded = false;
      loadSessionData();
      void projects.load();
      try {
        const user = await api.get<Partial<AuthMe>>("/auth/me");
        if (!disposed) state.user.value = user;
      } catch {
        // The old user record stays.
      }
    },
    logout() {
      clearToken();
      // What the person wrote and was answered goes with them: the next person to sign in on
      // this computer sees neither their projects nor their chats.
      clearPersonalChatData();
      projects.clear();
      checkTurn++;
      state.user.value = null;
      state.limits.value = null;
      state.tasks.value = [];
      // Whoever signs in next starts on a clean screen, not on the last user's open tools.
      state.openPanel.value = null;
      state.editorDock.open.value = false;
      state.editorFile.value = null;
      state.openChatRequest.value = null;
      state.zen.value = false;
      state.diagnosisOpen.value = false;
      for (const flag of Object.values(state.dialogs)) flag.value = false;
      sessionDataLoaded = false;
      if (options.desktop) state.session.value = "invalid";
      else options.navigate("/login");
    },
    reloadTasks,
    reloadLimits,
    changed() {
      void projects.load();
      void reloadTasks();
    },
    navigate: options.navigate,
    dispose() {
      disposed = true;
      stopReloadOnReconnect();
      stopRefreshing();
      stopListWatch();
      stopChatWatch();
      stopPanelWatch();
      stopEditorRequest();
      projects.dispose();
    },
  };
  return controller;
}
