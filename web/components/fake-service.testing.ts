/**
 * A scripted stand-in for the service in component tests: each path under the API answers from
 * a queue of replies (the last one repeats), and every request is recorded with its body.
 */
import { vi } from "vitest";
import { act } from "@testing-library/preact";

export interface FakeReply {
  status?: number;
  body?: unknown;
  headers?: Record<string, string>;
}

export interface FakeRequest {
  method: string;
  path: string;
  body: unknown;
}

export function fakeService(routes: Record<string, FakeReply[]>) {
  const requests: FakeRequest[] = [];
  const fetchMock = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = new URL(String(input));
    const path = url.pathname.replace(/^\/api/, "") + url.search;
    const method = init?.method ?? "GET";
    requests.push({ method, path, body: typeof init?.body === "string" ? JSON.parse(init.body) : undefined });
    const queue = routes[`${method} ${url.pathname.replace(/^\/api/, "")}`];
    if (!queue || queue.length === 0) return new Response(JSON.stringify({ detail: "not_found" }), { status: 404 });
    const reply = queue.length > 1 ? queue.shift()! : queue[0]!;
    return new Response(JSON.stringify(reply.body ?? {}), { status: reply.status ?? 200, headers: reply.headers });
  });
  vi.stubGlobal("fetch", fetchMock);
  return {
    requests,
    /** Requests to one path, ignoring the query. */
    calls: (method: string, path: string) => requests.filter((r) => r.method === method && r.path.split("?")[0] === path),
  };
}

/**
 * Fake timers for the page's own clocks only: answers of the fake service still travel through
 * the platform's real promise and stream machinery.
 */
export function useFakeClock(): void {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"] });
}

/** Lets pending answers reach the page (each takes several promise hops) and redraws. */
export const settle = () =>
  act(async () => {
    for (let i = 0; i < 20; i++) await vi.advanceTimersByTimeAsync(0);
  });

/** Moves the fake clock on, with the answers that come due on the way. */
export const advance = (ms: number) =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
    for (let i = 0; i < 20; i++) await vi.advanceTimersByTimeAsync(0);
  });
