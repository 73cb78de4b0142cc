// @vitest-environment node
/**
 * The service client against the real reference service (service/), started on port 0 with
 * a temporary data folder and its development mailbox.
 *
 * The pages' service origin is fixed at build time, so requests to it are forwarded to the
 * port the service actually got; everything else (headers, bodies, errors) is the client's
 * own. Node's fetch is used because the service answers CORS only for its allowed origins.
 */
import { type ChildProcessByStdio, spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import type { Readable } from "node:stream";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { WebSocket } from "ws";
import { ApiError, SERVICE_ORIGIN, api, clearToken, getToken, setToken, wsUrl } from "./api.ts";

const REPO = resolve(__dirname, "../..");

let service: ChildProcessByStdio<null, Readable, Readable>;
let dataDir: string;
let actualOrigin: string;
const nodeFetch = globalThis.fetch;

/** The address a page URL stands for in this run. */
const toActual = (url: string) => url.replace(SERVICE_ORIGIN, actualOrigin).replace(SERVICE_ORIGIN.replace(/^http/, "ws"), actualOrigin.replace(/^http/, "ws"));

/** Minimal in-memory UI storage for the node environment. */
function memoryStorage(): Storage {
  const items = new Map<string, string>();
  return {
    get length() {
      return items.size;
    },
    key: (i: number) => [...items.keys()][i] ?? null,
    getItem: (k: string) => items.get(k) ?? null,
    setItem: (k: string, v: string) => void items.set(k, String(v)),
    removeItem: (k: string) => void items.delete(k),
    clear: () => items.clear(),
  };
}

const page = { pathname: "/workspace/", replace: vi.fn(), assign: vi.fn() };

beforeAll(async () => {
  dataDir = mkdtempSync(join(tmpdir(), "quorix-api-client-"));
  service = spawn(join(REPO, "node_modules/.bin/tsx"), ["service/src/main.ts", "--port", "0", "--dev", "--fast", "--quiet", "--data", dataDir], {
    cwd: REPO,
    stdio: ["ignore", "pipe", "pipe"],
  });
  const firstLine = await new Promise<string>((resolveLine, reject) => {
    createInterface({ input: service.stdout }).once("line", resolveLine);
    service.once("exit", (code) => reject(new Error("service exited before listening: " + code)));
  });
  actualOrigin = /(http:\/\/\S+)/.exec(firstLine)![1].replace(/\/+$/, "");
}, 60_000);

afterAll(() => {
  service?.kill("SIGTERM");
  if (dataDir) rmSync(dataDir, { recursive: true, force: true });
});

beforeEach(() => {
  vi.stubGlobal("fetch", (url: string, init?: RequestInit) => nodeFetch(toActual(url), init));
  vi.stubGlobal("localStorage", memoryStorage());
  page.pathname = "/workspace/";
  page.replace.mockReset();
  page.assign.mockReset();
  // Inside the host: the invalid session replaces the page with the workspace.
  vi.stubGlobal("window", { location: page, __QUORIX__: { invoke: async () => null } });
  return () => vi.unstubAllGlobals();
});

let accounts = 0;

/** Registers, confirms and signs in a fresh account through the client; returns its e-mail. */
async function signIn(): Promise<string> {
  const email = `client${++accounts}@example.com`;
  await api.post("/auth/register", { email, password: "password123", display_name: "Client Test", locale: "en" });
  const mail = await api.get<Array<{ code: string }>>("/dev/mailbox?email=" + encodeURIComponent(email));
  await api.post("/auth/verify", { email, code: mail.at(-1)!.code });
  const session = await api.post<{ access_token: string }>("/auth/login", { email, password: "password123" });
  setToken(session.access_token);
  return email;
}

function openSocket(url: string): Promise<"open" | number> {
  return new Promise((resolveOutcome) => {
    const socket = new WebSocket(toActual(url));
    socket.once("open", () => {
      socket.close();
      resolveOutcome("open");
    });
    socket.once("unexpected-response", (_req, res) => {
      resolveOutcome(res.statusCode ?? 0);
      socket.terminate();
    });
    socket.once("error", () => resolveOutcome(0));
  });
}

describe("service client with the reference service", () => {
  it("signs in and sends the session with every request", async () => {
    const email = await signIn();
    expect(getToken()).not.toBe("");
    expect(await api.get<{ email: string }>("/auth/me")).toMatchObject({ email });
  });

  it("a wrong password is an ordinary 401 error: the session stays and nothing navigates", async () => {
    const email = await signIn();
    const token = getToken();
    const err = await api.post("/auth/login", { email, password: "wrong-password" }).catch((e: unknown) => e);
    expect(err).toBeInstanceOf(ApiError);
    expect(err).toMatchObject({ message: "invalid_credentials", status: 401 });
    expect(getToken()).toBe(token);
    expect(page.replace).not.toHaveBeenCalled();
  });

  it("a ticketed WebSocket URL opens exactly one socket", async () => {
    await signIn();
    const task = await api.post<{ id: string }>("/tasks", { title: "ws", prompt: "hello" });
    const url = await wsUrl("/ws/tasks/" + encodeURIComponent(task.id));
    expect(url).toMatch(/^ws:\/\/127\.0\.0\.1:8787\/ws\/tasks\/[^?]+\?ticket=[^&]+$/);
    expect(await openSocket(url)).toBe("open");
    expect(await openSocket(url)).toBe(401);
    expect(await openSocket(await wsUrl("/ws/tasks/" + encodeURIComponent(task.id)))).toBe("open");
  });

  it("a session the service no longer knows ends: token cleared, workspace shown, 'unauthorized'", async () => {
    await signIn();
    await api.post("/auth/logout");
    const err = await api.get("/tasks").catch((e: unknown) => e);
    expect(err).toBeInstanceOf(ApiError);
    expect((err as ApiError).message).toBe("unauthorized");
    expect((err as ApiError).status).toBeUndefined();
    expect(getToken()).toBe("");
    expect(page.replace).toHaveBeenCalledWith("/workspace");
  });

  it("without a session a ticket cannot be had", async () => {
    clearToken();
    page.pathname = "/login/";
    await expect(wsUrl("/ws/tasks/x")).rejects.toMatchObject({ status: 401 });
  });
});
