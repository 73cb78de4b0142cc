/**
 * The device sign-in as a small store: ask the service for a code, show it with the time left,
 * and poll until the user approves this device on the website, denies it, or the code expires.
 * Rate limits pause the polling instead of failing it. The store owns its two timers; `stop`
 * ends them, and an answer that arrives after that is ignored.
 */
import { signal } from "@preact/signals";
import type { DevicePollAnswer, DeviceStartAnswer } from "@quorix/protocol";
import { ApiError, api } from "../../../lib/api.ts";
import { errorMessage } from "../../../lib/error-message.ts";

export type DeviceState = "starting" | "waiting" | "error" | "denied" | "expired";

export interface DeviceGrant {
  deviceCode: string;
  userCode: string;
  verifyUrl: string;
  /** Seconds between polls as the service asks. */
  interval: number;
  /** Epoch milliseconds. */
  expiresAt: number;
}

/** Polls are at most this often, whatever the service asks. */
export const MIN_POLL_MS = 5000;
/** The pause after a 429 that names no wait. */
export const RATE_LIMIT_PAUSE_MS = 20_000;

/** The poll period for a grant's interval: the interval, but never below 5 s (3 s when none is given). */
export function pollPeriodMs(interval: number | null | undefined): number {
  const seconds = interval && interval > 0 ? interval : 3;
  return Math.max(seconds * 1000, MIN_POLL_MS);
}

export interface DeviceFlowDeps {
  start: () => Promise<DeviceStartAnswer>;
  poll: (deviceCode: string) => Promise<DevicePollAnswer>;
  now: () => number;
  /** Turns a start failure into the text shown (the sign-in error table). */
  describe: (error: unknown) => string;
}

const serviceDeps: DeviceFlowDeps = {
  start: () => api.post<DeviceStartAnswer>("/auth/device/start", {}),
  poll: (deviceCode) => api.post<DevicePollAnswer>("/auth/device/poll", { device_code: deviceCode }),
  now: () => Date.now(),
  describe: errorMessage,
};

export function createDeviceFlow(onToken: (token: string) => void, overrides: Partial<DeviceFlowDeps> = {}) {
  const deps = { ...serviceDeps, ...overrides };
  const state = signal<DeviceState>("starting");
  const grant = signal<DeviceGrant | null>(null);
  const errorText = signal("");
  const secondsLeft = signal(0);
  let pauseUntil = 0;
  let countdownTimer: ReturnType<typeof setInterval> | undefined;
  let pollTimer: ReturnType<typeof setInterval> | undefined;
  // Each start is a new run; anything from an older run is ignored.
  let run = 0;
  let polling = false;

  function clearTimers(): void {
    clearInterval(countdownTimer);
    clearInterval(pollTimer);
    countdownTimer = pollTimer = undefined;
  }

  function tickCountdown(): void {
    const current = grant.peek();
    if (current) secondsLeft.value = Math.max(0, Math.round((current.expiresAt - deps.now()) / 1000));
  }

  async function pollOnce(myRun: number): Promise<void> {
    const current = grant.peek();
    if (!current || state.peek() !== "waiting" || polling) return;
    if (deps.now() >= current.expiresAt) {
      state.value = "expired";
      clearTimers();
      return;
    }
    if (deps.now() < pauseUntil) return;
    polling = true;
    try {
      const answer = await deps.poll(current.deviceCode);
      if (myRun !== run) return;
      if (answer.status === "authorized" && answer.access_token) {
        clearTimers();
        onToken(answer.access_token);
      } else if (answer.status === "denied") {
        clearTimers();
        state.value = "denied";
      }
    } catch (error) {
      if (myRun !== run) return;
      const status = error instanceof ApiError ? error.status : undefined;
      const retryAfter = error instanceof ApiError ? (error.retryAfter ?? 0) : 0;
      if (errorMessage(error).includes("device_code_expired") || status === 404) {
        clearTimers();
        state.value = "expired";
      } else if (retryAfter > 0) {
        pauseUntil = deps.now() + retryAfter * 1000;
      } else if (status === 429) {
        pauseUntil = deps.now() + RATE_LIMIT_PAUSE_MS;
      }
      // Anything else is tried again at the next turn.
    } finally {
      if (myRun === run) polling = false;
    }
  }

  async function start(): Promise<void> {
    const myRun = ++run;
    clearTimers();
    polling = false;
    pauseUntil = 0;
    errorText.value = "";
    grant.value = null;
    state.value = "starting";
    try {
      const answer = await deps.start();
      if (myRun !== run) return;
      const interval = answer.interval > 0 ? answer.interval : 3;
      grant.value = {
        deviceCode: answer.device_code,
        userCode: answer.user_code,
        verifyUrl: answer.verify_url,
        interval,
        expiresAt: deps.now() + (answer.expires_in ?? 0) * 1000,
      };
      state.value = "waiting";
      tickCountdown();
      countdownTimer = setInterval(tickCountdown, 1000);
      pollTimer = setInterval(() => void pollOnce(myRun), pollPeriodMs(interval));
    } catch (error) {
      if (myRun !== run) return;
      state.value = "error";
      errorText.value = deps.describe(error);
    }
  }

  function stop(): void {
    run++;
    clearTimers();
  }

  return { state, grant, errorText, secondsLeft, start, stop };
}

export type DeviceFlow = ReturnType<typeof createDeviceFlow>;

/** "m:ss" for the time left. */
export function formatTimeLeft(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
}
