import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import type { TestContext } from "node:test";
import { WebSocket } from "ws";
import { defaultOptions, startService, type RunningService } from "../src/app.ts";
import type { ServiceOptions } from "../src/context.ts";

export interface Answer<T = any> {
  status: number;
  body: T;
  headers: Headers;
}

/** A movable clock for expiry tests: real time plus an offset. */
export class TestClock {
  offset = 0;
  readonly now = (): number => Date.now() + this.offset;
  advance(ms: number): void {
    this.offset += ms;
  }
}

export interface TestService {
  service: RunningService;
  url: string;
  dataDir: string;
  clock: TestClock;
  api<T = any>(method: string, path: string, options?: { body?: unknown; token?: string; headers?: Record<string, string>; raw?: string }): Promise<Answer<T>>;
  /** Registers, confirms and signs in an account; returns its token. */
  signUp(email?: string, password?: string): Promise<string>;
  restart(): Promise<TestService>;
}

let counter = 0;

export const FAST_ENGINE = { stepDelayMs: 0, tokenDelayMs: 0, waitPollMs: 50, localJobTimeoutMs: 60_000 };

/** Starts a real service on port 0 with a temporary database; it is stopped and removed after the test. */
export async function startTestService(t: TestContext | { after(fn: () => unknown): void }, overrides: Partial<ServiceOptions> = {}, keepDir?: string): Promise<TestService> {
  const dataDir = keepDir ?? mkdtempSync(path.join(os.tmpdir(), "quorix-service-test-"));
  const clock = new TestClock();
  const service = await startService(defaultOptions({ dataDir, dev: true, quiet: true, clock: clock.now, engine: FAST_ENGINE, ...overrides }));
  let closed = false;
  const close = async (): Promise<void> => {
    if (closed) return;
    closed = true;
    await service.close();
  };
  t.after(async () => {
    await close();
    if (!keepDir) rmSync(dataDir, { recursive: true, force: true });
  });
  const api = async (method: string, p: string, options: { body?: unknown; token?: string; headers?: Record<string, string>; raw?: string } = {}): Promise<Answer> => {
    const headers: Record<string, string> = { ...options.headers };
    if (options.body !== undefined || options.raw !== undefined) headers["content-type"] ??= "application/json";
    if (options.token) headers.authorization = `Bearer ${options.token}`;
    const response = await fetch(`${service.url}${p}`, { method, headers, body: options.raw ?? (options.body === undefined ? undefined : JSON.stringify(options.body)) });
    const text = await response.text();
    let body: unknown = text;
    try {
      body = text ? JSON.parse(text) : {};
    } catch {
      // Not JSON (an SVG or a web page): keep the text.
    }
    return { status: response.status, body, headers: response.headers };
  };
  const self: TestService = {
    service,
    url: service.url,
    dataDir,
    clock,
    api: api as TestService["api"],
    async signUp(email = `user${++counter}@example.com`, password = "password123") {
      const reg = await api("POST", "/api/auth/register", { body: { email, password, display_name: "Test User", locale: "en" } });
      if (reg.status !== 200) throw new Error(`register failed: ${JSON.stringify(reg.body)}`);
      const mail = await api("GET", `/dev/mailbox?email=${encodeURIComponent(email)}`);
      const code = mail.body.at(-1).code;
      const verify = await api("POST", "/api/auth/verify", { body: { email, code } });
      if (verify.status !== 200) throw new Error(`verify failed: ${JSON.stringify(verify.body)}`);
      const login = await api("POST", "/api/auth/login", { body: { email, password } });
      return login.body.access_token as string;
    },
    async restart() {
      await close();
      return startTestService(t, overrides, dataDir);
    },
  };
  return self;
}

/** Polls until `check` returns a value (not undefined), or fails after `timeoutMs`. */
export async function waitFor<T>(check: () => Promise<T | undefined> | T | undefined, timeoutMs = 10_000, what = "condition"): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value !== undefined && value !== false) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

/** Waits until a task reaches one of the given statuses and returns it. */
export async function waitForStatus(s: TestService, token: string, taskId: string, statuses: string[], timeoutMs = 10_000): Promise<any> {
  return waitFor(async () => {
    const task = await s.api("GET", `/api/tasks/${taskId}`, { token });
    return statuses.includes(task.body.status) ? task.body : undefined;
  }, timeoutMs, `task ${taskId} to become ${statuses.join(" or ")}`);
}

/** Opens a socket and records its frames. */
export async function openSocket(url: string, headers: Record<string, string> = {}): Promise<{ ws: WebSocket; frames: any[]; closed: Promise<void> }> {
  const ws = new WebSocket(url, { headers });
  const frames: any[] = [];
  ws.on("message", (data) => frames.push(JSON.parse(String(data))));
  const closed = new Promise<void>((resolve) => ws.on("close", () => resolve()));
  await new Promise<void>((resolve, reject) => {
    ws.once("open", () => resolve());
    ws.once("unexpected-response", (_req, res) => reject(new Error(`HTTP ${res.statusCode}`)));
    ws.once("error", reject);
  });
  return { ws, frames, closed };
}

export function wsBase(url: string): string {
  return url.replace(/^http/, "ws");
}
