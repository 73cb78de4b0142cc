/**
 * The reference service behind the fault proxy, with the website built for the proxy's address,
 * so every request and socket of the page goes through the proxy. The service can be restarted
 * on the same port and database while the proxy stays up, as a restarting service looks to a
 * page.
 */
import { spawn, type ChildProcess } from "node:child_process";
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { launchBrowser, type TestBrowser } from "./browser.ts";
import { FaultProxy } from "./fault-proxy.ts";

const REPO = resolve(import.meta.dirname, "../..");
const BIN = join(REPO, "node_modules/.bin");

export interface FaultSite {
  proxy: FaultProxy;
  /** The service's own address, for the test's direct calls (never faulted). */
  serviceUrl: string;
  browser: TestBrowser;
  /** A signed-in session for a fresh address. */
  signIn(email: string): Promise<string>;
  /** A JSON request straight to the service as `token`. */
  api<T = any>(token: string, method: string, path: string, body?: unknown): Promise<T>;
  /** Stops the service and starts it again on the same port and data; the proxy answers 502 meanwhile. */
  restart(options?: { downWhile?: () => Promise<void> }): Promise<void>;
  close(): Promise<void>;
}

function build(siteDir: string, origin: string): Promise<void> {
  return new Promise((done, fail) => {
    const child = spawn(join(BIN, "vite"), ["build", "--outDir", siteDir, "--emptyOutDir", "--logLevel", "error"], {
      cwd: join(REPO, "web"),
      env: { ...process.env, QUORIX_SERVICE_ORIGIN: origin },
      stdio: ["ignore", "ignore", "pipe"],
    });
    let errors = "";
    child.stderr!.on("data", (chunk) => (errors += chunk));
    child.on("error", fail);
    child.on("exit", (code) => (code === 0 ? done() : fail(new Error(`site build failed (${code}): ${errors}`))));
  });
}

export async function startFaultSite(): Promise<FaultSite> {
  const base = await mkdtemp(join(tmpdir(), "quorix-fault-"));
  const siteDir = join(base, "site");
  await mkdir(siteDir);
  const proxy = await FaultProxy.start();
  let child: ChildProcess | null = null;
  let browser: TestBrowser | null = null;

  const launch = async (port: number): Promise<string> => {
    const started = spawn(
      join(BIN, "tsx"),
      ["service/src/main.ts", "--port", String(port), "--dev", "--fast", "--quiet", "--web", siteDir, "--data", join(base, "data"), "--allow-origin", proxy.url],
      { cwd: REPO, stdio: ["ignore", "pipe", "inherit"] },
    );
    child = started;
    const line = await new Promise<string>((done, fail) => {
      const lines = createInterface({ input: started.stdout! });
      lines.once("line", (first) => {
        lines.close();
        done(first);
      });
      started.once("exit", (code) => fail(new Error(`the service ended before announcing its address (${code})`)));
    });
    started.stdout!.resume();
    const url = /https?:\/\/\S+/.exec(line)?.[0];
    if (!url) throw new Error("unexpected first line from the service: " + line);
    return url;
  };
  const stop = async () => {
    const running = child;
    child = null;
    if (!running || running.exitCode !== null) return;
    const ended = new Promise<void>((done) => running.once("exit", () => done()));
    running.kill("SIGTERM");
    await ended;
  };
  const close = async () => {
    await browser?.close();
    await proxy.close();
    await stop();
    await rm(base, { recursive: true, force: true });
  };

  try {
    const serviceUrl = await launch(0);
    proxy.targetPort = Number(new URL(serviceUrl).port);
    await build(siteDir, proxy.url);
    browser = await launchBrowser();

    const post = async (path: string, body: unknown) => {
      const response = await fetch(serviceUrl + "/api" + path, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) });
      const answer = (await response.json()) as Record<string, unknown>;
      if (!response.ok) throw new Error(`${path}: ${response.status} ${JSON.stringify(answer)}`);
      return answer;
    };
    const signIn = async (email: string) => {
      await post("/auth/code/request", { email, locale: "ru" });
      const mails = (await (await fetch(`${serviceUrl}/dev/mailbox?email=${encodeURIComponent(email)}`)).json()) as { purpose: string; code: string }[];
      const code = mails.filter((m) => m.purpose === "login").at(-1)?.code;
      const answer = await post("/auth/code/verify", { email, code });
      return String(answer.access_token);
    };
    const api = async (token: string, method: string, path: string, body?: unknown) => {
      const response = await fetch(serviceUrl + "/api" + path, {
        method,
        headers: { "Content-Type": "application/json", Authorization: "Bearer " + token },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const answer = await response.json();
      if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${JSON.stringify(answer)}`);
      return answer;
    };
    const restart = async (options: { downWhile?: () => Promise<void> } = {}) => {
      await stop();
      await options.downWhile?.();
      const again = await launch(proxy.targetPort);
      if (again !== serviceUrl) throw new Error(`the service came back on ${again}, not ${serviceUrl}`);
    };
    return { proxy, serviceUrl, browser, signIn, api, restart, close };
  } catch (error) {
    await close();
    throw error;
  }
}
