/**
 * The page side of the desktop host's bridge, `window.__QUORIX__`.
 *
 * The host injects the bridge into every local page it shows; in an ordinary browser it is
 * absent, and that absence is how the pages tell the two settings apart (`isDesktop`). Page
 * code calls the host only through the functions here, so the one place that knows the
 * bridge's shape is this module.
 */

/** What the host's updater offers when a newer version exists. */
export interface UpdateInfo {
  version: string;
  notes?: string;
  pub_date?: string;
}

/** The object the host places at `window.__QUORIX__`. */
export interface QuorixBridge {
  /** Runs a host command; rejects with an Error carrying the host's error text. */
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  /** Subscribes to a host event; returns the function that unsubscribes. */
  listen(event: string, handler: (payload: unknown) => void): () => void;
  appVersion(): Promise<string>;
  /** Resolves the offered update, or null when the installed version is current. */
  checkUpdate(): Promise<UpdateInfo | null>;
  restart(): Promise<void>;
}

declare global {
  interface Window {
    __QUORIX__?: QuorixBridge;
  }
}

/** Host commands the pages use. */
export type HostCommand = "start_local_agent" | "sign_command_grant" | "open_external" | "open_local_path" | "install_update";

/** Host event carrying the update download's progress, a number from 0 to 100. */
export const UPDATER_PROGRESS_EVENT = "updater://progress";
/** Host event announcing the update's phase; today only "installing". */
export const UPDATER_STATUS_EVENT = "updater://status";

/** The error every bridge call raises outside the host. */
export const DESKTOP_REQUIRED = "desktop required";

/** The bridge when the page runs inside the host, else null. */
export function getBridge(): QuorixBridge | null {
  if (typeof window === "undefined") return null;
  const bridge = window.__QUORIX__;
  return bridge && typeof bridge.invoke === "function" ? bridge : null;
}

/** True when the page runs inside the desktop host. */
export function isDesktop(): boolean {
  return getBridge() !== null;
}

/** Some bridges reject with a bare string; callers always get an Error with the host's text. */
function asError(reason: unknown): Error {
  if (reason instanceof Error) return reason;
  if (typeof reason === "string") return new Error(reason);
  return new Error(String(reason));
}

function requireBridge(): QuorixBridge {
  const bridge = getBridge();
  if (!bridge) throw new Error(DESKTOP_REQUIRED);
  return bridge;
}

/**
 * Runs a host command. Rejects with the host's error text, or with "desktop required" outside
 * the host; a bridge that throws synchronously is turned into a rejection too.
 */
export async function invokeHost<T = unknown>(command: HostCommand, args?: Record<string, unknown>): Promise<T> {
  const bridge = requireBridge();
  try {
    return await bridge.invoke<T>(command, args);
  } catch (err) {
    throw asError(err);
  }
}

/** Subscribes to a host event. Outside the host nothing ever arrives and unsubscribing is a no-op. */
export function listenHost(event: string, handler: (payload: unknown) => void): () => void {
  const bridge = getBridge();
  if (!bridge) return () => {};
  return bridge.listen(event, handler);
}

/** Calls `handler` with each progress figure of the update download. */
export function onUpdateProgress(handler: (percent: number) => void): () => void {
  return listenHost(UPDATER_PROGRESS_EVENT, (payload) => {
    if (typeof payload === "number" && Number.isFinite(payload)) handler(payload);
  });
}

/** Calls `handler` with each phase the updater announces ("installing"). */
export function onUpdateStatus(handler: (status: string) => void): () => void {
  return listenHost(UPDATER_STATUS_EVENT, (payload) => {
    if (typeof payload === "string") handler(payload);
  });
}

/** The application's version inside the host; null in a browser. */
export async function appVersion(): Promise<string | null> {
  const bridge = getBridge();
  if (!bridge) return null;
  try {
    return await bridge.appVersion();
  } catch (err) {
    throw asError(err);
  }
}

/** Asks the host's updater for a newer version; null when there is none or outside the host. */
export async function checkForUpdate(): Promise<UpdateInfo | null> {
  const bridge = getBridge();
  if (!bridge) return null;
  try {
    return (await bridge.checkUpdate()) ?? null;
  } catch (err) {
    throw asError(err);
  }
}

/** Downloads and installs the offered update; progress arrives as host events. */
export async function installUpdate(): Promise<void> {
  await invokeHost("install_update");
}

/** Restarts the application. */
export async function restartApp(): Promise<void> {
  const bridge = requireBridge();
  try {
    await bridge.restart();
  } catch (err) {
    throw asError(err);
  }
}
