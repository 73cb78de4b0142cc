/**
 * The reference service with the website built for its own address, for the browser tests. The
 * site bakes the service origin in at build time, so the service is started first on port 0
 * (serving a still-empty folder) and the site is then built into that folder with the origin it
 * announced (or copied from the run's one build, see prebuilt-site.ts). Pages and API share one origin, as in production. The service can be restarted on
 * the same port and data, for tests of reconnection.
 */
import { spawn, type ChildProcess } from "node:child_process";
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { launchBrowser, type TestBrowser } from "./browser.ts";
import { copySiteFor, prebuiltSite } from "./prebuilt-site.ts";

const REPO = resolve(import.meta.dirname, "../..");
const BIN = join(REPO, "node_modules/.bin");

export interface SiteService {
  /** Origin such as "http://127.0.0.1:40123". */
  url: string;
  /** The service's data folder; server projects live under its "workspace" folder. */
  dataDir: string;
  /** The newest code the development mailbox holds for an address and purpose. */
  lastCode(email: string, purpose: "register" | "login"): Promise<string>;
  /** A signed-in session for a fresh address, made through the code sign-in. */
  signIn(email: string): Promise<string>;
  /** Stops the service (its shells end with it) and starts it again on the same port and data. */
  restart(): Promise<void>;
  close(): Promise<void>;
}

/** A JSON request to the service's API as the session `token`; a refusal raises with its answer. */
export async function serviceApi<T>(service: Pick<SiteService, "url">, token: string, method: string, path: string, body?: unknown): Promise<T> {
  const response = await fetch(service.url + "/api" + path, {
    method,
    headers: { "Content-Type": "application/json", Authorization: "Bearer " + token },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = (await response.json()) as T;
  if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${JSON.stringify(answer)}`);
  return answer;
}

function run(command: string, args: string[], options: { cwd: string; env?: NodeJS.ProcessEnv }): Promise<void> {
  return new Promise((done, fail) => {
    const child = spawn(command, args, { cwd: options.cwd, env: { ...process.env, ...options.env }, stdio: ["ignore", "ignore", "pipe"] });
    let errors = "";
    child.stderr.on("data", (chunk) => (errors += chunk));
    child.on("error", fail);
    child.on("exit", (code) => (code === 0 ? done() : fail(new Error(`${command} ${args.join(" ")} failed (${code}): ${errors}`))));
  });
}

function firstLine(child: ChildProcess): Promise<string> {
  return new Promise((done, fail) => {
    const lines = createInterface({ input: child.stdout! });
    lines.once("line", (line) => {
      lines.close();
      done(line);
    });
    child.once("exit", (code) => fail(new Error(`the service ended before announcing its address (${code})`)));
  });
}

/** Builds the website into `siteDir` for pages that reach the service at `origin`. */
export function buildSite(siteDir: string, origin: string): Promise<void> {
  const prebuilt = prebuiltSite();
  if (prebuilt) return copySiteFor(prebuilt.dir, prebuilt.origin, siteDir, origin);
  return run(join(BIN, "vite"), ["build", "--outDir", siteDir, "--emptyOutDir", "--logLevel", "error"], {
    cwd: join(REPO, "web"),
    env: { QUORIX_SERVICE_ORIGIN: origin },
  });
}

/**
 * The reference service as a process that can be stopped and started again on the same port and
 * data, serving `siteDir`; `extraArgs` go on its command line.
 */
export function serviceProcess(options: { siteDir: string; dataDir: string; extraArgs?: string[] }) {
  let child: ChildProcess | null = null;
  const launch = async (port: number): Promise<string> => {
    const started = spawn(
      join(BIN, "tsx"),
      ["service/src/main.ts", "--port", String(port), "--dev", "--fast", "--quiet", "--web", options.siteDir, "--data", options.dataDir, ...(options.extraArgs ?? [])],
      { cwd: REPO, stdio: ["ignore", "pipe", "inherit"] },
    );
    child = started;
    const line = await firstLine(started);
    const url = /https?:\/\/\S+/.exec(line)?.[0];
    if (!url) throw new Error("unexpected first line from the service: " + line);
    // Later lines are not read; keep the pipe drained so the service never blocks on it.
    started.stdout!.resume();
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
  return { launch, stop };
}

/** The newest code the service's development mailbox at `url` holds for an address and purpose. */
export async function mailedCode(url: string, email: string, purpose: "register" | "login"): Promise<string> {
  const mails = (await (await fetch(`${url}/dev/mailbox?email=${encodeURIComponent(email)}`)).json()) as { purpose: string; code: string }[];
  const mail = mails.filter((m) => m.purpose === purpose).at(-1);
  if (!mail) throw new Error(`no ${purpose} mail for ${email}`);
  return mail.code;
}

/** A signed-in session for a fresh address, made through the code sign-in of the service at `url`. */
export async function codeSignIn(url: string, email: string): Promise<string> {
  const post = async (path: string, body: unknown) => {
    const response = await fetch(url + "/api" + path, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(body),
    });
    const answer = (await response.json()) as Record<string, unknown>;
    if (!response.ok) throw new Error(`${path}: ${response.status} ${JSON.stringify(answer)}`);
    return answer;
  };
  await post("/auth/code/request", { email, locale: "ru" });
  const answer = await post("/auth/code/verify", { email, code: await mailedCode(url, email, "login") });
  return String(answer.access_token);
}

export async function startSiteService(): Promise<SiteService> {
  const base = await mkdtemp(join(tmpdir(), "quorix-site-"));
  const siteDir = join(base, "site");
  await mkdir(siteDir);
  const { launch, stop } = serviceProcess({ siteDir, dataDir: join(base, "data") });
  const close = async () => {
    await stop();
    await rm(base, { recursive: true, force: true });
  };
  try {
    const url = await launch(0);
    await buildSite(siteDir, url);
    const restart = async () => {
      await stop();
      const again = await launch(Number(new URL(url).port));
      if (again !== url) throw new Error(`the service came back on ${again}, not ${url}`);
    };
    return {
      url,
      dataDir: join(base, "data"),
      lastCode: (email, purpose) => mailedCode(url, email, purpose),
      signIn: (email) => codeSignIn(url, email),
      restart,
      close,
    };
  } catch (error) {
    await close();
    throw error;
  }
}

/** A test file's one reference service (with its site) and one browser. */
export interface SiteAndBrowser {
  service: SiteService;
  browser: TestBrowser;
}

export async function startSiteAndBrowser(): Promise<SiteAndBrowser> {
  const service = await startSiteService();
  try {
    return { service, browser: await launchBrowser() };
  } catch (error) {
    await service.close();
    throw error;
  }
}

/** Stops what startSiteAndBrowser started; either is missing when the start failed part-way. */
export async function stopSiteAndBrowser(started: Partial<SiteAndBrowser>): Promise<void> {
  await started.browser?.close();
  await started.service?.close();
}
