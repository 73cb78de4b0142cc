/**
 * A request that creates something (a task, a chat message, a decision, an upload) sent so that
 * it happens once. Its Idempotency-Key is made once and kept across this client's own retries,
 * so a service that honours it answers a repeat with the first answer. A retry follows only a
 * failure that may have left the service unreached or unanswered (no connection, a time-out, a
 * gateway's 502/503/504); and before each retry the caller may look for what the first attempt
 * may already have made, for services that ignore the key.
 */
import { ApiError, newIdempotencyKey } from "../../../lib/api.ts";
import { backoffDelay } from "../../../lib/connection.ts";

/** Tries in all, the first included. */
export const CREATE_ATTEMPTS = 3;

export interface CreateOnceOptions<T> {
  /** One try with the request's key. */
  send(key: string): Promise<T>;
  /** What an earlier try already made, or null; asked before each retry. */
  findExisting?(): Promise<T | null>;
  signal?: AbortSignal;
  /** The wait before retry n (from 0); the connection's back-off by default. */
  delay?(retry: number): number;
}

/** True for a failure after which the service may or may not have acted, and a repeat may succeed. */
export function isRetryable(error: unknown): boolean {
  if (error instanceof ApiError) return error.status === 502 || error.status === 503 || error.status === 504;
  if (error instanceof TypeError) return true; // fetch's own "Failed to fetch" / "Load failed"
  return error instanceof Error && error.name === "TimeoutError";
}

function wait(ms: number, signal?: AbortSignal): Promise<void> {
  return new Promise((done, fail) => {
    if (signal?.aborted) return fail(signal.reason ?? new DOMException("aborted", "AbortError"));
    const timer = setTimeout(() => {
      signal?.removeEventListener("abort", onAbort);
      done();
    }, ms);
    const onAbort = () => {
      clearTimeout(timer);
      fail(signal!.reason ?? new DOMException("aborted", "AbortError"));
    };
    signal?.addEventListener("abort", onAbort, { once: true });
  });
}

export async function createOnce<T>(options: CreateOnceOptions<T>): Promise<T> {
  const key = newIdempotencyKey();
  const delay = options.delay ?? ((retry) => backoffDelay(retry));
  for (let attempt = 0; ; attempt++) {
    try {
      return await options.send(key);
    } catch (error) {
      // A cancel wins over whatever the try failed with: the person asked for it.
      if (options.signal?.aborted) throw options.signal.reason ?? error;
      if (attempt + 1 >= CREATE_ATTEMPTS || !isRetryable(error)) throw error;
      await wait(delay(attempt), options.signal);
      const existing = await options.findExisting?.().catch(() => null);
      if (existing) return existing;
    }
  }
}
