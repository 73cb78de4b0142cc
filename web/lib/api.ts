/**
 * The service client: every page reaches the QUORIX service through this module.
 *
 * It keeps the session token in UI storage, sends each request with it, turns every failed
 * answer into one error type (`ApiError`), and handles an invalid session in one place so
 * that no page has to. Transport failures (no network, an aborted signal) are deliberately
 * not wrapped: callers recognise an abort by the platform's own error name.
 */
import { isDesktop } from "./desktop.ts";
import { connection } from "./connection.ts";
import { readSession, readStorage, removeSession, removeStorage, writeSession, writeStorage } from "./storage/storage.ts";
import { SESSION_ENDED_KEY, TOKEN_KEY } from "./storage/keys.ts";

export { isDesktop };

/** The service origin, fixed when the site is built. */
export const SERVICE_ORIGIN: string = __SERVICE_ORIGIN__.replace(/\/+$/, "");
/** Base of every REST path. */
export const API_BASE: string = SERVICE_ORIGIN + "/api";


/** The stored session token; "" when there is no session. */
export function getToken(): string {
  return readStorage(TOKEN_KEY) ?? "";
}

export function setToken(token: string): void {
  writeStorage(TOKEN_KEY, token);
}

export function clearToken(): void {
  removeStorage(TOKEN_KEY);
}

/** The error of every failed service request. */
export class ApiError extends Error {
  // Declared, not defined: an absent field must really be absent, not an own `undefined`.
  /** The HTTP status; absent only for the invalid-session error. */
  declare readonly status?: number;
  /** The answer's `detail` when it is an object or a list (for example exhausted limits). */
  declare readonly detail?: unknown;
  /** Seconds the server asks to wait before trying again. */
  declare readonly retryAfter?: number;

  constructor(message: string, init: { status?: number; detail?: unknown; retryAfter?: number } = {}) {
    super(message);
    this.name = "ApiError";
    if (init.status !== undefined) this.status = init.status;
    if (init.detail !== undefined) this.detail = init.detail;
    if (init.retryAfter !== undefined) this.retryAfter = init.retryAfter;
  }
}


/** True once after the service ended the session (the flag is cleared by reading it). */
export function takeSessionEnded(): boolean {
  const ended = readSession(SESSION_ENDED_KEY) === "1";
  if (ended) removeSession(SESSION_ENDED_KEY);
  return ended;
}

/** Message of the error raised when the session turned out to be invalid. */
export const UNAUTHORIZED = "unauthorized";

/** Builds the error for a non-2xx answer from its parsed body and `retry-after` header. */
function apiErrorFromAnswer(status: number, body: unknown, retryAfterHeader: string | null): ApiError {
  const detail = body !== null && typeof body === "object" ? (body as { detail?: unknown }).detail : undefined;
  const message = typeof detail === "string" && detail !== "" ? detail : "HTTP " + status;
  // parseInt reads only the leading digits, so "1.5" waits 1 s; 0, negatives and junk mean "no hint".
  const seconds = retryAfterHeader === null ? NaN : parseInt(retryAfterHeader, 10);
  return new ApiError(message, {
    status,
    detail: detail !== null && typeof detail === "object" ? detail : undefined,
    retryAfter: seconds > 0 ? seconds : undefined,
  });
}

export interface ApiRequestOptions {
  method?: string;
  /** The request body, already serialised. */
  body?: string;
  /** Extra headers; they override the JSON content type. */
  headers?: Record<string, string>;
  signal?: AbortSignal;
  /**
   * Sent as `Idempotency-Key`: a creating request repeated with the same key (a retry after a
   * lost answer) is answered with the first answer instead of creating a second object.
   */
  idempotencyKey?: string;
  /** How long to wait for the answer; `REQUEST_TIMEOUT_MS` when not given. */
  timeoutMs?: number;
}

/** Options the `api` shortcuts accept. */
export interface ApiCallOptions {
  signal?: AbortSignal;
  idempotencyKey?: string;
  timeoutMs?: number;
}

/**
 * No request waits for ever: a service or proxy that never answers would otherwise keep a
 * button busy until the page is reloaded. Uploads of several megabytes pass a longer time.
 */
export const REQUEST_TIMEOUT_MS = 60_000;

/** The error of a request that got no answer within its time; its name is the platform's "TimeoutError". */
export class RequestTimeoutError extends Error {
  constructor(readonly path: string) {
    super("no answer from the service in time");
    this.name = "TimeoutError";
  }
}

/** A fresh key for one creating request; retries of that request reuse it. */
export function newIdempotencyKey(): string {
  return globalThis.crypto?.randomUUID?.() ?? Date.now().toString(36) + "-" + Math.random().toString(36).slice(2);
}

function isLoginPage(): boolean {
  const path = window.location.pathname.replace(/\/index\.html$/, "").replace(/\/+$/, "");
  return path === "/login";
}

/**
 * An invalid session ends here for every page: the token goes, the desktop shows the
 * workspace's own sign-in (replacing the page so "back" does not return to it), and the
 * browser goes to the sign-in page.
 */
function endInvalidSession(): ApiError {
  clearToken();
  // The sign-in that follows says why it is there (the session ended, nothing the person did).
  writeSession(SESSION_ENDED_KEY, "1");
  if (isDesktop()) window.location.replace("/workspace");
  else window.location.assign("/login");
  return new ApiError(UNAUTHORIZED);
}

async function readJsonBody(response: Response): Promise<unknown> {
  const text = await response.text();
  if (text === "") return {};
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return {};
  }
}

/** Sends one request to `API_BASE` + `path` and returns the parsed answer, or raises `ApiError`. */
export async function apiRequest<T = unknown>(path: string, options: ApiRequestOptions = {}): Promise<T> {
  const headers = new Headers({ "Content-Type": "application/json" });
  for (const [name, value] of Object.entries(options.headers ?? {})) headers.set(name, value);
  // Read anew each time so that a sign-in during in-flight requests applies to later ones.
  const token = getToken();
  if (token !== "") headers.set("Authorization", "Bearer " + token);
  if (options.idempotencyKey) headers.set("Idempotency-Key", options.idempotencyKey);

  // One signal for the caller's cancel and the time-out, so that both end the request the same way.
  const deadline = new AbortController();
  const abortWithCaller = () => deadline.abort(options.signal?.reason);
  if (options.signal?.aborted) abortWithCaller();
  options.signal?.addEventListener("abort", abortWithCaller);
  const timeout = new RequestTimeoutError(path);
  // The time-out is the abort's reason, so the request fails with it rather than as a cancel.
  const timer = setTimeout(() => deadline.abort(timeout), options.timeoutMs ?? REQUEST_TIMEOUT_MS);
  try {
    return await send<T>(path, options, headers, deadline.signal);
  } catch (error) {
    // Engines that reject with a plain abort error still report the time-out as such.
    if (deadline.signal.reason === timeout) throw timeout;
    throw error;
  } finally {
    clearTimeout(timer);
    options.signal?.removeEventListener("abort", abortWithCaller);
  }
}

/** One request on the wire, its answer read and judged. */
async function send<T>(path: string, options: ApiRequestOptions, headers: Headers, signal: AbortSignal): Promise<T> {
  let response: Response;
  try {
    response = await fetch(API_BASE + path, {
      method: options.method ?? "GET",
      headers,
      body: options.body,
      signal,
    });
  } catch (error) {
    connection.noteFailure(error);
    throw error;
  }
  connection.noteAnswer(response.status);

  // A 401 under "/auth/" is a wrong password or code, and on the sign-in page the user is
  // already where the session would send them: both stay ordinary errors.
  if (response.status === 401 && !path.startsWith("/auth/") && !isLoginPage()) {
    throw endInvalidSession();
  }

  const body = await readJsonBody(response);
  if (!response.ok) throw apiErrorFromAnswer(response.status, body, response.headers.get("retry-after"));
  return body as T;
}

function withBody(method: string, body: unknown, options?: ApiCallOptions): ApiRequestOptions {
  return { ...options, method, body: body === undefined ? "{}" : JSON.stringify(body) };
}

/** The shortcuts every page uses; bodies are serialised as JSON ("{}" when none is given). */
export const api = {
  get: <T = unknown>(path: string, options?: ApiCallOptions) =>
    apiRequest<T>(path, { ...options, method: "GET" }),
  post: <T = unknown>(path: string, body?: unknown, options?: ApiCallOptions) =>
    apiRequest<T>(path, withBody("POST", body, options)),
  patch: <T = unknown>(path: string, body?: unknown, options?: ApiCallOptions) =>
    apiRequest<T>(path, withBody("PATCH", body, options)),
  put: <T = unknown>(path: string, body?: unknown, options?: ApiCallOptions) =>
    apiRequest<T>(path, withBody("PUT", body, options)),
  del: <T = unknown>(path: string, options?: ApiCallOptions) =>
    apiRequest<T>(path, { ...options, method: "DELETE" }),
};

/** WebSocket origin: the service origin with "http" turned into "ws" (https into wss). */
function wsBase(): string {
  return SERVICE_ORIGIN.replace(/^http/, "ws");
}

/**
 * The WebSocket URL for a path under "/ws/", carrying a fresh one-time ticket. A ticket serves
 * one socket, so every connection and every reconnection calls this again.
 */
export async function wsUrl(path: string): Promise<string> {
  const answer = await api.post<{ ticket?: unknown }>("/auth/ws-ticket");
  const ticket = answer?.ticket;
  // Without a ticket the socket would be refused anyway; say why instead of sending "undefined".
  if (typeof ticket !== "string" || ticket === "") throw new Error("no websocket ticket in the service's answer");
  const separator = path.includes("?") ? "&" : "?";
  return wsBase() + path + separator + "ticket=" + encodeURIComponent(ticket);
}
