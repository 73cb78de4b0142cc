/**
 * The update prompt's state and its checks, kept apart from the view so that the schedule and
 * the install sequence can be driven with a fake host and fake timers.
 *
 * States: idle → offer → downloading → installing → restarting, or → error and back to
 * downloading on retry. "Later" lasts until the page reloads.
 */
import { signal } from "@preact/signals";
import {
  appVersion,
  checkForUpdate,
  installUpdate,
  onUpdateProgress,
  onUpdateStatus,
  type UpdateInfo,
} from "../lib/desktop.ts";
import { errorMessage } from "../lib/error-message.ts";

/** The host calls the prompt needs; the real ones come from the page bridge. */
export interface UpdateHost {
  appVersion(): Promise<string | null>;
  checkUpdate(): Promise<UpdateInfo | null>;
  installUpdate(): Promise<void>;
  onProgress(handler: (percent: number) => void): () => void;
  onStatus(handler: (status: string) => void): () => void;
}

export const bridgeUpdateHost: UpdateHost = {
  appVersion,
  checkUpdate: checkForUpdate,
  installUpdate,
  onProgress: onUpdateProgress,
  onStatus: onUpdateStatus,
};

export const FIRST_CHECK_DELAY_MS = 1000;
export const CHECK_INTERVAL_MS = 21600000;

export type UpdateStatus = { kind: "up-to-date" } | { kind: "failed"; cause: string };

export type UpdatePhase = "idle" | "offer" | "downloading" | "installing" | "restarting" | "error";


export function createUpdateController(host: UpdateHost) {
  const version = signal<string | null>(null);
  /**
   * The outcome of the last check the person asked for. It is kept as a kind plus the host's own
   * cause rather than as a finished sentence, so the line follows a language switch. The host
   * names no cause codes, so its cause is shown as it came.
   */
  const status = signal<UpdateStatus | null>(null);
  const offered = signal<UpdateInfo | null>(null);
  const phase = signal<UpdatePhase>("idle");
  const progress = signal(0);
  /** True while a check the user asked for runs (the button says it is checking). */
  const forcedRunning = signal(false);

  let running = false;
  let later = false;
  let stopListening: (() => void) | null = null;

  async function check(forced: boolean): Promise<void> {
    if (running) return;
    if (!forced && later) return;
    // Offering again while an install is under way would only get in its way.
    if (phase.value !== "idle" && phase.value !== "offer") return;
    running = true;
    if (forced) {
      later = false;
      status.value = null;
      forcedRunning.value = true;
    }
    try {
      const update = await host.checkUpdate();
      if (update) {
        offered.value = update;
        if (phase.value === "idle") phase.value = "offer";
      } else if (forced) {
        status.value = { kind: "up-to-date" };
      }
    } catch (error) {
      status.value = { kind: "failed", cause: errorMessage(error).slice(0, 160) };
    } finally {
      running = false;
      if (forced) forcedRunning.value = false;
    }
  }

  function unlisten(): void {
    stopListening?.();
    stopListening = null;
  }

  async function install(): Promise<void> {
    if (phase.value !== "offer" && phase.value !== "error") return;
    unlisten();
    progress.value = 0;
    phase.value = "downloading";
    // Subscribe before invoking, so that no early progress event is missed.
    const offProgress = host.onProgress((percent) => {
      progress.value = Math.max(0, Math.min(100, Math.round(percent)));
    });
    const offStatus = host.onStatus((value) => {
      if (value === "installing") phase.value = "installing";
    });
    stopListening = () => {
      offProgress();
      offStatus();
    };
    try {
      await host.installUpdate();
      phase.value = "restarting";
    } catch {
      unlisten();
      phase.value = "error";
    }
  }

  /** "Later": closes the offer and skips silent checks until the page reloads. */
  function postpone(): void {
    if (phase.value !== "offer" && phase.value !== "error") return;
    later = true;
    phase.value = "idle";
  }

  /** Asks for the version once and schedules the silent checks; returns the stop function. */
  function start(): () => void {
    host.appVersion().then(
      (value) => {
        if (value) version.value = value;
      },
      () => {
        // The version line simply stays empty.
      },
    );
    let interval: ReturnType<typeof setInterval> | undefined;
    const first = setTimeout(() => {
      void check(false);
      interval = setInterval(() => void check(false), CHECK_INTERVAL_MS);
    }, FIRST_CHECK_DELAY_MS);
    return () => {
      clearTimeout(first);
      if (interval !== undefined) clearInterval(interval);
      unlisten();
    };
  }

  return { version, status, offered, phase, progress, forcedRunning, check, install, postpone, start };
}

export type UpdateController = ReturnType<typeof createUpdateController>;
