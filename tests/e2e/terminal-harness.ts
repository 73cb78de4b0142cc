/**
 * The reference service with the website built for its address, for the terminal's browser
 * tests, which also need to stop the service and start it again on the same port and data (a
 * service restarted under an open terminal). The site bakes the service origin in when it is
 * built, so the service starts first on port 0 and the site is then built into the folder it
 * serves.
 */
import { spawn, type ChildProcess } from "node:child_process";
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";

const REPO = resolve(import.meta.dirname, "../..");
const BIN = join(REPO, "node_modules/.bin");

export interface RestartableService {
  /** Origin such as "http://127.0.0.1:40123"; the same after a restart. */
  url: string;
  /** A session token for a fresh address, made through the code sign-in. */
  signIn(email: string): Promise<string>;
  /** Stops the service (its shells end with it) and starts it again on the same port and data. */
  restart(): Promise<void>;
  close(): Promise<void>;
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

function build(siteDir: string, origin: string): Promise<void> {
  return new Promise((done, fail) => {
    const child = spawn(join(BIN, "vite"), ["build", "--outDir", siteDir, "--emptyOutDir", "--logLevel", "error"], {
      cwd: join(REPO, "web"),
      env: { ...process.env, QUORIX_SERVICE_ORIGIN: origin },
      stdio: ["ignore", "ignore", "pipe"],
    });
    let errors = "";
    child.stderr.on("data", (chunk) => (errors += chunk));
    child.on("error", fail);
    child.on("exit", (code) => (code === 0 ? done() : fail(new Error(`site build failed (${code}): ${errors}`))));
  });
}

export async function startRestartableService(): Promise<RestartableService> {
  const base = await mkdtemp(join(tmpdir(), "quorix-term-"));
  const siteDir = join(base, "site");
  await mkdir(siteDir);
  let child: ChildProcess | null = null;

  const launch = async (port: number): Promise<string> => {
    const started = spawn(
      join(BIN, "tsx"),
      ["service/src/main.ts", "--port", String(port), "--dev", "--fast", "--quiet", "--web", siteDir, "--data", join(base, "data")],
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
  const close = async () => {
    await stop();
    await rm(base, { recursive: true, force: true });
  };

  try {
    const url = await launch(0);
    const port = Number(new URL(url).port);
    await build(siteDir, url);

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
    const signIn = async (email: string) => {
      await post("/auth/code/request", { email, locale: "ru" });
      const mails = (await (await fetch(`${url}/dev/mailbox?email=${encodeURIComponent(email)}`)).json()) as { purpose: string; code: string }[];
      const code = mails.filter((mail) => mail.purpose === "login").at(-1)?.code;
      if (!code) throw new Error("no sign-in code for " + email);
      return String((await post("/auth/code/verify", { email, code })).access_token);
    };
    const restart = async () => {
      await stop();
      const again = await launch(port);
      if (again !== url) throw new Error(`the service came back on ${again}, not ${url}`);
    };
    return { url, signIn, restart, close };
  } catch (error) {
    await close();
    throw error;
  }
}
