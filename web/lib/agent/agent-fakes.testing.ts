/**
 * Fakes for the two boundaries the agent client crosses, the host bridge and the network,
 * shared by the client's unit tests. Not imported by application code.
 */
import { vi } from "vitest";
import type { QuorixBridge } from "../desktop.ts";
import type { AgentHandshake } from "./client.ts";

export const HANDSHAKE: AgentHandshake = { port: 45123, token: "tok", admin_token: "adm", instance: "inst-1" };

export interface BridgeScript {
  /** Result of `start_local_agent`, or a function producing it (throw to fail the start). */
  start?: unknown | (() => unknown);
  /** Result of `sign_command_grant` for its arguments (throw to fail the signing). */
  sign?: (args: Record<string, unknown>) => unknown;
  /** Called for `open_external` (throw to fail it). */
  open?: (args: Record<string, unknown>) => unknown;
}

/** Installs a fake `window.__QUORIX__`; returns its `invoke` mock to inspect the calls. */
export function installBridge(script: BridgeScript = {}) {
  const invoke = vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
    switch (command) {
      case "start_local_agent": {
        const start = script.start === undefined ? HANDSHAKE : script.start;
        return typeof start === "function" ? (start as () => unknown)() : start;
      }
      case "sign_command_grant":
        return script.sign ? script.sign(args) : null;
      case "open_external":
        return script.open ? script.open(args) : null;
      default:
        throw new Error("unknown command " + command);
    }
  });
  const bridge: QuorixBridge = {
    invoke: invoke as QuorixBridge["invoke"],
    listen: () => () => {},
    appVersion: async () => "0.9.36",
    checkUpdate: async () => null,
    restart: async () => {},
  };
  window.__QUORIX__ = bridge;
  return invoke;
}

/** An agent answer: status and JSON body, or "transport" for a request that never gets one. */
export type Reply = { status?: number; body?: unknown } | "transport";

export interface AgentCall {
  url: string;
  path: string;
  method: string;
  headers: Headers;
  body: Record<string, unknown> | undefined;
}

/**
 * Replaces `fetch` with a fake agent. Each path answers from its own queue, one reply per
 * request; a path with an empty queue or without one fails the test with a transport error
 * that names it, so an unexpected request cannot pass unnoticed.
 */
export function fakeAgent(routes: Record<string, Reply[]>) {
  const calls: AgentCall[] = [];
  const unexpected: string[] = [];
  const fetchFake = vi.fn(async (url: string, init: RequestInit = {}) => {
    const path = new URL(url).pathname;
    calls.push({
      url,
      path,
      method: init.method ?? "GET",
      headers: new Headers(init.headers),
      body: typeof init.body === "string" ? (JSON.parse(init.body) as Record<string, unknown>) : undefined,
    });
    const reply = routes[path]?.shift();
    if (reply === undefined) {
      unexpected.push(path);
      throw new TypeError("unexpected request to " + path);
    }
    if (reply === "transport") throw new TypeError("fetch failed");
    return new Response(reply.body === undefined ? "" : JSON.stringify(reply.body), { status: reply.status ?? 200 });
  });
  vi.stubGlobal("fetch", fetchFake);
  return {
    calls,
    unexpected,
    paths: () => calls.map((c) => c.path),
  };
}

/** A successful bind of `dir` as the agent answers it. */
export function bound(dir: string, project = "local-1"): Reply {
  return { body: { ok: true, project, root: dir } };
}

/** Replaces `fetch` with one that never answers and fails only when its signal aborts. */
export function agentNeverAnswers() {
  vi.stubGlobal(
    "fetch",
    vi.fn(
      (_url: string, init: RequestInit = {}) =>
        new Promise((_resolve, reject) =>
          init.signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError"))),
        ),
    ),
  );
}
