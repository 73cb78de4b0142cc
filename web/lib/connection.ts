/**
 * One connection state for the page: whether the service answers. The service client reports
 * every request's outcome here and the browser's online and offline events feed it too, so every
 * part of the workspace (the offline bar, polls, list loads) reads one answer instead of each
 * guessing from its own failures.
 *
 * - "online": the last request got an answer from the service.
 * - "offline": the browser says it has no network.
 * - "reconnecting": the network is there but the service does not answer (it is restarting, or a
 *   proxy on the way answers 502/503/504); requests keep being tried with a growing back-off.
 */
import { signal, type ReadonlySignal } from "@preact/signals";

export type ConnectionState = "online" | "offline" | "reconnecting";

/** The first retry after a failure waits this long; each further failure doubles it. */
export const BACKOFF_BASE_MS = 1000;
/** The longest wait between two tries while the service does not answer. */
export const BACKOFF_MAX_MS = 30_000;

/** Statuses that a gateway gives when the service behind it is down or restarting. */
const UNREACHABLE_STATUSES = new Set([502, 503, 504]);

/** min(max, base × 2^attempt): 1, 2, 4, 8, 16, 30, 30, … seconds with the defaults. */
export function backoffDelay(attempt: number, baseMs = BACKOFF_BASE_MS, maxMs = BACKOFF_MAX_MS): number {
  return Math.min(maxMs, baseMs * 2 ** Math.max(0, attempt));
}

/** The part of `window` the store listens to; tests pass their own. */
export interface ConnectionEnvironment {
  navigator: { onLine?: boolean };
  addEventListener(type: "online" | "offline", listener: () => void): void;
  removeEventListener(type: "online" | "offline", listener: () => void): void;
}

export interface ConnectionStore {
  readonly state: ReadonlySignal<ConnectionState>;
  /** Failed tries in a row since the service last answered (0 while online). */
  readonly failures: ReadonlySignal<number>;
  /** A request got an HTTP answer with this status. */
  noteAnswer(status: number): void;
  /** A request failed without an answer (no network, connection reset or refused, time-out). */
  noteFailure(error: unknown): void;
  /**
   * The wait before a poll's next run: its own interval while online, the back-off while the
   * service does not answer (never shorter than the interval), so polls slow down during an
   * outage instead of hammering a restarting service, and resume their pace once it answers.
   */
  pollDelay(intervalMs: number): number;
  /** Calls `listener` each time the state turns to "online" after being anything else. */
  onReconnect(listener: () => void): () => void;
  /**
   * While the state is not "online", calls `probe` after the back-off of each failure, so the
   * page notices the service's return even when nothing else asks it. Returns the stop.
   */
  keepProbing(probe: () => Promise<unknown>): () => void;
  /** Stops listening to the browser's events. */
  dispose(): void;
}

function isAbort(error: unknown): boolean {
  return typeof error === "object" && error !== null && (error as { name?: unknown }).name === "AbortError";
}

export function createConnectionStore(env: ConnectionEnvironment): ConnectionStore {
  const state = signal<ConnectionState>(env.navigator.onLine === false ? "offline" : "online");
  const failures = signal(0);
  const reconnectListeners = new Set<() => void>();

  function become(next: ConnectionState): void {
    const before = state.peek();
    if (before === next) return;
    state.value = next;
    if (next === "online") for (const listener of [...reconnectListeners]) listener();
  }

  function markFailed(): void {
    failures.value = failures.peek() + 1;
    become(env.navigator.onLine === false ? "offline" : "reconnecting");
  }

  const onOnline = () => {
    // The network is back, which says nothing yet of the service: try it at once.
    if (state.peek() === "offline") {
      failures.value = 0;
      become("reconnecting");
    }
  };
  const onOffline = () => become("offline");
  env.addEventListener("online", onOnline);
  env.addEventListener("offline", onOffline);

  const store: ConnectionStore = {
    state,
    failures,
    noteAnswer(status) {
      if (UNREACHABLE_STATUSES.has(status)) return markFailed();
      failures.value = 0;
      become("online");
    },
    noteFailure(error) {
      // A request the page itself cancelled says nothing about the service.
      if (isAbort(error)) return;
      markFailed();
    },
    pollDelay(intervalMs) {
      if (state.peek() === "online") return intervalMs;
      return Math.max(intervalMs, backoffDelay(failures.peek() - 1));
    },
    onReconnect(listener) {
      reconnectListeners.add(listener);
      return () => reconnectListeners.delete(listener);
    },
    keepProbing(probe) {
      let timer: ReturnType<typeof setTimeout> | null = null;
      let stopped = false;
      // The probe counts its own tries: several requests failing at once are one outage, and
      // must not stretch the first wait.
      let tries = 0;
      const schedule = () => {
        if (stopped || timer !== null || state.peek() === "online") return;
        // Right after the browser's "online" event (no failure counted yet) the first try is at once.
        const delay = failures.peek() === 0 ? 0 : backoffDelay(tries);
        timer = setTimeout(() => {
          timer = null;
          if (stopped || state.peek() === "online") return;
          tries += 1;
          probe().then(schedule, schedule);
        }, delay);
      };
      const unsubscribe = state.subscribe((value) => {
        if (value === "online") tries = 0;
        else schedule();
      });
      return () => {
        stopped = true;
        unsubscribe();
        if (timer !== null) clearTimeout(timer);
      };
    },
    dispose() {
      env.removeEventListener("online", onOnline);
      env.removeEventListener("offline", onOffline);
      reconnectListeners.clear();
    },
  };
  return store;
}

/** The page's one connection store. */
export const connection: ConnectionStore = createConnectionStore(
  typeof window === "undefined"
    ? { navigator: {}, addEventListener: () => undefined, removeEventListener: () => undefined }
    : window,
);
