/**
 * The map page's state: the snapshot of the current project and its loading, the live activity
 * poll with its cursor, the flash of changed leaves, and the growth animation's on/off flag. The
 * store owns every timer it starts and stops them all on `dispose`.
 */
import { batch, computed, effect, signal, type ReadonlySignal } from "@preact/signals";
import type { ActivityAnswer, ActivityEvent, ArchitectureSnapshot, ArchStatus } from "@quorix/protocol";
import { ApiError, api } from "../../lib/api.ts";
import { isAbsolutePath } from "../../lib/agent.ts";
import type { ProjectItem, ProjectsStore } from "../workspace/projects/index.ts";
import { collectStatuses, computeLayout, growthDuration, type MapLayout, type MapMode } from "./layout.ts";

export type MapState = "loading" | "ready" | "local" | "error";
export type ShownState = MapState | "empty";

export const ACTIVITY_POLL_MS = 6000;
export const FEED_LIMIT = 80;
export const FLASH_MS = 2300;
/** Event kinds after which the files on disk have changed. */
const FINISHED_KINDS = new Set(["task_done", "task_completed"]);

export interface MapStoreOptions {
  projects: ProjectsStore;
  /** Whether the person asks for reduced motion, read each time a growth would start. */
  reducedMotion?: () => boolean;
  get?: <T>(path: string) => Promise<T>;
  /**
   * Desktop only: builds the map of a project on this computer, which the service cannot read;
   * null when no local agent answers. Without it such a project shows the "local" state.
   */
  loadLocal?: (project: ProjectItem) => Promise<ArchitectureSnapshot | null>;
}

export interface MapStore {
  readonly project: ReadonlySignal<ProjectItem | null>;
  readonly shown: ReadonlySignal<ShownState>;
  readonly snapshot: ReadonlySignal<ArchitectureSnapshot | null>;
  readonly mode: ReadonlySignal<MapMode>;
  /** Recomputed only when the snapshot or the mode changes, never for the feed. */
  readonly layout: ReadonlySignal<MapLayout | null>;
  readonly animate: ReadonlySignal<boolean>;
  readonly feed: ReadonlySignal<readonly ActivityEvent[]>;
  readonly flashing: ReadonlySignal<ReadonlySet<string>>;
  /** Leaves of the current mode that are not planned. */
  readonly doneCount: ReadonlySignal<number>;
  refresh(): void;
  retry(): void;
  setMode(mode: MapMode): void;
  replayGrowth(): void;
  dispose(): void;
}

export function createMapStore(options: MapStoreOptions): MapStore {
  const { projects } = options;
  const get = options.get ?? (<T>(path: string) => api.get<T>(path));
  const reducedMotion = options.reducedMotion ?? (() => false);

  const state = signal<MapState>("loading");
  const snapshot = signal<ArchitectureSnapshot | null>(null);
  const mode = signal<MapMode>("arch");
  const replay = signal(0);
  const animate = signal(true);
  const feed = signal<readonly ActivityEvent[]>([]);
  const flashing = signal<ReadonlySet<string>>(new Set());

  const project = computed(() => projects.current.value);
  const projectId = computed(() => project.value?.id ?? null);
  // A project list that could not be read is an error to retry, not a person without projects.
  const shown = computed<ShownState>(() => {
    if (project.value) return state.value;
    const listed = projects.status.value;
    if (listed === "error") return "error";
    return listed === "loading" ? "loading" : "empty";
  });
  const layout = computed(() => (snapshot.value ? computeLayout(snapshot.value, mode.value) : null));
  const doneCount = computed(() => layout.value?.leaves.filter((leaf) => leaf.status !== "planned").length ?? 0);

  // Per-project memory, cleared when the project changes.
  let cursor = 0;
  let pendingRefresh = false;
  // The first poll of a project brings its whole backlog; finished tasks in it are already in the
  // snapshot just loaded, and refreshing for them would cut the first growth short.
  let primed = false;
  let lastStatuses: Map<string, ArchStatus> | null = null;
  let lastAnimationKey: string | null = null;
  let flashTimer: ReturnType<typeof setTimeout> | undefined;
  let growthTimer: ReturnType<typeof setTimeout> | undefined;
  // Only the newest load may write, and nothing written for a project survives switching away.
  let loadTurn = 0;
  let disposed = false;

  async function load(refresh: boolean): Promise<void> {
    const id = projectId.peek();
    if (!id || disposed) return;
    const turn = ++loadTurn;
    state.value = "loading";
    const current = project.peek();
    if (options.loadLocal && current && isAbsolutePath(current.project_dir)) {
      let answer: ArchitectureSnapshot | null;
      try {
        answer = await options.loadLocal(current);
      } catch {
        answer = null;
      }
      if (disposed || turn !== loadTurn) return;
      if (!answer) {
        state.value = "local";
        return;
      }
      batch(() => {
        snapshot.value = answer;
        state.value = "ready";
      });
      return;
    }
    try {
      const answer = await get<ArchitectureSnapshot>(`/projects/${encodeURIComponent(id)}/architecture${refresh ? "?refresh=true" : ""}`);
      if (disposed || turn !== loadTurn) return;
      batch(() => {
        snapshot.value = answer;
        state.value = "ready";
      });
    } catch (error) {
      if (disposed || turn !== loadTurn) return;
      state.value = error instanceof ApiError && error.status === 400 ? "local" : "error";
    }
  }

  function clearFlash(): void {
    clearTimeout(flashTimer);
    flashTimer = undefined;
    if (flashing.peek().size > 0) flashing.value = new Set();
  }

  /** Compares the shown snapshot's statuses with the previous ones and flashes what changed. */
  function noteStatuses(current: ArchitectureSnapshot): void {
    const next = collectStatuses(current.tree);
    const previous = lastStatuses;
    lastStatuses = next;
    if (!previous || previous.size === 0) return;
    const changed = new Set<string>();
    for (const [path, status] of next) if (previous.get(path) !== status) changed.add(path);
    if (changed.size === 0) return;
    flashing.value = changed;
    clearTimeout(flashTimer);
    flashTimer = setTimeout(clearFlash, FLASH_MS);
  }

  let pollTimer: ReturnType<typeof setInterval> | undefined;
  let pollBusy = false;
  // Moves on with every project change, so a poll still out for the old project changes nothing.
  let pollEpoch = 0;

  async function poll(): Promise<void> {
    const id = projectId.peek();
    if (!id || pollBusy || disposed) return;
    const epoch = pollEpoch;
    pollBusy = true;
    try {
      const answer = await get<ActivityAnswer>(`/projects/${encodeURIComponent(id)}/activity?since_id=${cursor}`);
      if (disposed || epoch !== pollEpoch) return;
      const events = Array.isArray(answer?.events) ? answer.events : [];
      if (events.length > 0) {
        if (typeof answer.last_id === "number") cursor = answer.last_id;
        feed.value = [...events].reverse().concat(feed.peek()).slice(0, FEED_LIMIT);
        if (primed && events.some((event) => FINISHED_KINDS.has(event.kind))) pendingRefresh = true;
      }
      primed = true;
    } catch {
      // The feed is a nicety; the next poll tries again.
    } finally {
      if (epoch === pollEpoch) pollBusy = false;
    }
    if (pendingRefresh && !disposed && epoch === pollEpoch) {
      pendingRefresh = false;
      void load(true);
    }
  }

  function stopPolling(): void {
    clearInterval(pollTimer);
    pollTimer = undefined;
  }

  const stops = [
    // A new current project starts from nothing: its own cursor, feed, statuses and growth.
    effect(() => {
      const id = projectId.value;
      pollEpoch++;
      pollBusy = false;
      cursor = 0;
      pendingRefresh = false;
      primed = false;
      lastStatuses = null;
      lastAnimationKey = null;
      clearFlash();
      batch(() => {
        feed.value = [];
        snapshot.value = null;
        state.value = "loading";
      });
      if (id) void load(false);
    }),
    // The poll runs only while the tree is shown; a refresh pauses it and the kept cursor resumes it.
    effect(() => {
      if (shown.value !== "ready" || !projectId.value) return;
      void poll();
      pollTimer = setInterval(() => void poll(), ACTIVITY_POLL_MS);
      return stopPolling;
    }),
    effect(() => {
      const current = snapshot.value;
      if (state.value === "ready" && current) noteStatuses(current);
    }),
    // Growth: once per project, mode and replay, never for a mere refresh of the same tree.
    effect(() => {
      const shownLayout = layout.value;
      if (shown.value !== "ready" || !shownLayout) return;
      const key = `${projectId.value}|${mode.value}|${replay.value}`;
      clearTimeout(growthTimer);
      if (key === lastAnimationKey || reducedMotion()) {
        animate.value = false;
        return;
      }
      lastAnimationKey = key;
      animate.value = true;
      growthTimer = setTimeout(() => (animate.value = false), growthDuration(shownLayout));
    }),
  ];

  return {
    project,
    shown,
    snapshot,
    mode,
    layout,
    animate,
    feed,
    flashing,
    doneCount,
    refresh: () => void load(true),
    retry: () => void (projectId.peek() ? load(false) : projects.load()),
    setMode: (next) => {
      mode.value = next;
    },
    replayGrowth: () => {
      replay.value++;
    },
    dispose: () => {
      disposed = true;
      for (const stop of stops) stop();
      stopPolling();
      clearTimeout(flashTimer);
      clearTimeout(growthTimer);
    },
  };
}
