// What the browser benchmarks share: the reference service on port 0 with the website built for
// its address (the site bakes the service origin in), a signed-in account, the Chromium switches,
// and the gzipped size of the scripts a page loads.
import { spawn } from "node:child_process";
import { mkdir, mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { gzipSync } from "node:zlib";

export const REPO = resolve(new URL("..", import.meta.url).pathname);
const BIN = join(REPO, "node_modules/.bin");

export const CHROMIUM_ARGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync"];

function run(command, args, options) {
  return new Promise((done, fail) => {
    const child = spawn(command, args, { ...options, stdio: ["ignore", "ignore", "pipe"] });
    let errors = "";
    child.stderr.on("data", (chunk) => (errors += chunk));
    child.on("exit", (code) => (code === 0 ? done() : fail(new Error(`${command} failed: ${errors}`))));
  });
}

/**
 * Starts the service (with its development mailbox when `dev`) and builds the site into the
 * folder it serves. Answers `origin`, the `site` and `data` folders, and `close`.
 */
export async function startSiteService({ prefix, dev }) {
  const base = await mkdtemp(join(tmpdir(), prefix));
  const site = join(base, "site");
  const data = join(base, "data");
  await mkdir(site);
  const service = spawn(join(BIN, "tsx"), ["service/src/main.ts", "--port", "0", ...(dev ? ["--dev"] : []), "--quiet", "--web", site, "--data", data], {
    cwd: REPO,
    stdio: ["ignore", "pipe", "inherit"],
  });
  const close = async () => {
    if (service.exitCode === null) {
      service.kill("SIGTERM");
      await new Promise((done) => service.once("exit", done));
    }
    await rm(base, { recursive: true, force: true });
  };
  try {
    const line = await new Promise((done) => createInterface({ input: service.stdout }).once("line", done));
    const origin = /https?:\/\/\S+/.exec(line)[0];
    await run(join(BIN, "vite"), ["build", "--outDir", site, "--emptyOutDir", "--logLevel", "error"], {
      cwd: join(REPO, "web"),
      env: { ...process.env, QUORIX_SERVICE_ORIGIN: origin },
    });
    return { origin, base, site, data, close };
  } catch (error) {
    await close();
    throw error;
  }
}

export async function post(origin, path, body, token) {
  const headers = { "Content-Type": "application/json" };
  if (token) headers.Authorization = "Bearer " + token;
  const response = await fetch(origin + "/api" + path, { method: "POST", headers, body: JSON.stringify(body) });
  if (!response.ok) throw new Error(`${path}: ${response.status}`);
  return response.json();
}

/** A fresh account signed in by e-mail code (the service needs `dev` for its mailbox). */
export async function signIn(origin, name) {
  const email = `${name}-${Date.now()}@example.com`;
  await post(origin, "/auth/code/request", { email, locale: "ru" });
  const mails = await (await fetch(`${origin}/dev/mailbox?email=${encodeURIComponent(email)}`)).json();
  const { access_token: token } = await post(origin, "/auth/code/verify", { email, code: mails.at(-1).code });
  return token;
}

/** Every script a built page loads: entry, preloaded chunks and inline head scripts. */
export async function pageScriptBytes(site, page) {
  const html = await readFile(join(site, page), "utf8");
  const paths = new Set();
  for (const tag of html.match(/<(script|link)\b[^>]*>/g) ?? []) {
    const src = tag.match(/\bsrc="([^"]+)"/)?.[1];
    const preload = /\brel="modulepreload"/.test(tag) ? tag.match(/\bhref="([^"]+)"/)?.[1] : undefined;
    for (const path of [src, preload]) if (path) paths.add(path);
  }
  const buffers = [];
  for (const path of paths) buffers.push(await readFile(join(site, path.replace(/^\//, ""))));
  for (const m of html.matchAll(/<script>([\s\S]*?)<\/script>/g)) buffers.push(Buffer.from(m[1]));
  return {
    files: paths.size,
    raw: buffers.reduce((n, b) => n + b.length, 0),
    gz: buffers.reduce((n, b) => n + gzipSync(b, { level: 9 }).length, 0),
  };
}
