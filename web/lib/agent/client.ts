/**
 * The connection to the local agent: its handshake, health, project binding and requests.
 *
 * The host starts a new agent on every `start_local_agent` (killing the previous one), so the
 * page must share one start among all callers and keep the handshake for as long as it works.
 * What the page knows about the agent is forgotten as soon as the agent stops answering or
 * refuses our token; the next call then starts, checks or binds afresh.
 */
import { getBridge, invokeHost, isDesktop } from "../desktop.ts";
import { locale } from "../i18n/locale.ts";
import { AgentBindingError, AgentHttpError, AgentUnavailableError } from "./errors.ts";
import { isAbsolutePath, normalizeAgentPath } from "./paths.ts";

/** The agent's first output line, handed to the page by `start_local_agent`. */
export interface AgentHandshake {
  port: number;
  token: string;
  admin_token: string;
  instance: string;
}

/** The project folder the agent works in, as the page last bound it. */
export interface AgentBinding {
  /** The agent's project id, which grants name. */
  id: string;
  /** The agent's project root, normalised. */
  root: string;
  /** The normalised folder that was asked for. */
  dir: string;
}

/** How long a healthy check is believed. */
const HEALTH_TTL_MS = 10_000;
export const DEFAULT_HEALTH_TIMEOUT_MS = 2000;

/**
 * Time-outs by path. A command may run for minutes (the agent ends it at 120 s itself), a large
 * upload takes a while even over loopback, and the folder picker waits for the user.
 */
const AGENT_TIMEOUTS_MS: Readonly<Record<string, number>> = {
  "/execute": 150_000,
  "/write_file": 120_000,
  "/pick_folder": 320_000,
};
const DEFAULT_AGENT_TIMEOUT_MS = 20_000;

/** How long a POST to `path` may take before the agent counts as unreachable. */
export function agentTimeoutMs(path: string): number {
  return AGENT_TIMEOUTS_MS[path] ?? DEFAULT_AGENT_TIMEOUT_MS;
}

let handshake: Promise<AgentHandshake | null> | null = null;
let healthOkUntil = 0;
let binding: AgentBinding | null = null;

/** Forgets the handshake, the health cache and the binding (for a fresh start). */
export function resetLocalAgentClient(): void {
  handshake = null;
  healthOkUntil = 0;
  binding = null;
}

/** The current binding, or null when none holds. */
export function currentBinding(): AgentBinding | null {
  return binding;
}

function isHandshake(value: unknown): value is AgentHandshake {
  if (value === null || typeof value !== "object") return false;
  const v = value as Record<string, unknown>;
  return (
    typeof v.port === "number" &&
    Number.isInteger(v.port) &&
    v.port > 0 &&
    v.port <= 65535 &&
    typeof v.token === "string" &&
    typeof v.admin_token === "string" &&
    typeof v.instance === "string"
  );
}

async function startAgent(): Promise<AgentHandshake> {
  const answer = await invokeHost<unknown>("start_local_agent");
  if (!isHandshake(answer)) throw new Error("invalid handshake from local agent");
  const { port, token, admin_token, instance } = answer;
  return { port, token, admin_token, instance };
}

/**
 * The agent's handshake, starting the agent on first need; null outside the host or when the
 * start failed. Never rejects: without an agent, callers use the server instead.
 */
export function ensureLocalAgent(): Promise<AgentHandshake | null> {
  if (!isDesktop()) return Promise.resolve(null);
  if (handshake) return handshake;
  const pending: Promise<AgentHandshake | null> = startAgent().catch((err: unknown) => {
    console.warn("[quorix] local agent unavailable, using server:", err);
    if (handshake === pending) handshake = null;
    return null;
  });
  handshake = pending;
  return pending;
}

/** Drops what the page believed about a reachable agent after a transport failure. */
function forgetConnection(): void {
  healthOkUntil = 0;
  binding = null;
}

/** As `forgetConnection`, and the token was refused: the next call asks the host again. */
function forgetHandshake(used: Promise<AgentHandshake | null>): void {
  forgetConnection();
  // A newer start may already have replaced the handshake that failed; keep that one.
  if (handshake === used) handshake = null;
}

/** An agent answer read to its end. */
interface AgentAnswer {
  status: number;
  ok: boolean;
  text: string;
}

/**
 * One request whose time-out also covers reading the body, so an agent that stalls halfway
 * through its answer counts as unreachable instead of leaving the caller waiting for ever.
 */
async function fetchWithTimeout(url: string, init: RequestInit, timeoutMs: number): Promise<AgentAnswer> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  try {
    const response = await fetch(url, { ...init, signal: controller.signal });
    return { status: response.status, ok: response.ok, text: await response.text() };
  } finally {
    clearTimeout(timer);
  }
}

function agentUrl(hs: AgentHandshake, path: string): string {
  return "http://127.0.0.1:" + hs.port + path;
}

/** True when the agent answers its health check; a healthy answer is believed for 10 s. */
export async function agentHealthy(timeoutMs: number = DEFAULT_HEALTH_TIMEOUT_MS): Promise<boolean> {
  if (Date.now() < healthOkUntil) return true;
  const used = ensureLocalAgent();
  const hs = await used;
  if (!hs) return false;
  let response: AgentAnswer;
  try {
    response = await fetchWithTimeout(agentUrl(hs, "/health"), { headers: { "X-Agent-Token": hs.token } }, timeoutMs);
  } catch {
    // Nothing answers on the agent's port: it ended or hangs. The next call asks the host to
    // start it again (the host ends an older agent first), rather than waiting on a dead port.
    forgetHandshake(used);
    return false;
  }
  if (response.status === 401) {
    forgetHandshake(used);
    return false;
  }
  if (!response.ok) return false;
  healthOkUntil = Date.now() + HEALTH_TTL_MS;
  return true;
}

function parseJson(text: string): unknown {
  try {
    return text === "" ? {} : (JSON.parse(text) as unknown);
  } catch {
    return {};
  }
}

/**
 * POSTs `body` as JSON to the agent. Null when there is no agent (nothing is sent). A transport
 * failure, a time-out or a refused token raise `AgentUnavailableError`; other failures raise
 * `AgentHttpError` with the agent's `error` text.
 */
export async function agentPost<T = Record<string, unknown>>(
  path: string,
  body: unknown,
  adminToken?: string,
  timeoutMs: number = agentTimeoutMs(path),
): Promise<T | null> {
  const used = ensureLocalAgent();
  const hs = await used;
  if (!hs) return null;
  const headers: Record<string, string> = { "Content-Type": "application/json", "X-Agent-Token": hs.token };
  if (adminToken) headers["X-Agent-Admin"] = adminToken;
  let response: AgentAnswer;
  try {
    response = await fetchWithTimeout(agentUrl(hs, path), { method: "POST", headers, body: JSON.stringify(body) }, timeoutMs);
  } catch {
    forgetConnection();
    throw new AgentUnavailableError("local agent " + path + ": transport error");
  }
  if (response.status === 401) {
    forgetHandshake(used);
    throw new AgentUnavailableError("local agent " + path + ": unauthorized");
  }
  const answer = parseJson(response.text);
  if (!response.ok) {
    const error = (answer as { error?: unknown } | null)?.error;
    throw new AgentHttpError(path, response.status, typeof error === "string" ? error : "");
  }
  return answer as T;
}

interface BindAnswer {
  ok?: unknown;
  project?: unknown;
  root?: unknown;
  error?: unknown;
}

/**
 * Binds `dir` as the agent's project and returns the binding id. A relative or empty folder
 * keeps the binding already in force, because the agent must never fall back to its own
 * working folder.
 */
export async function bindAgentProject(dir: string | null | undefined): Promise<string> {
  const hs = await ensureLocalAgent();
  if (!hs) throw new AgentUnavailableError("local agent unavailable");
  const d = normalizeAgentPath(dir);
  if (!d || !isAbsolutePath(d)) {
    if (binding) return binding.id;
    throw new AgentBindingError('no absolute project directory: refusing to bind agent project to "."');
  }
  if (binding && binding.dir === d) return binding.id;

  const answer = await agentPost<BindAnswer>("/admin/project", { project_id: "local", dir: d }, hs.admin_token);
  if (!answer || answer.ok !== true || typeof answer.project !== "string" || answer.project === "") {
    const error = answer && typeof answer.error === "string" && answer.error ? answer.error : "";
    throw new AgentBindingError(error ? "agent rejected project dir: " + error : "agent rejected project dir");
  }
  binding = { id: answer.project, root: normalizeAgentPath(typeof answer.root === "string" ? answer.root : ""), dir: d };
  return binding.id;
}

/**
 * Binds `dir` even when the page believes it bound already: the agent answered that another
 * folder was bound meanwhile (by another caller on this page), so the page's memory is stale.
 */
export async function bindAgentProjectAgain(dir: string): Promise<string> {
  binding = null;
  return bindAgentProject(dir);
}

/**
 * A grant from the host for running `command` in the bound project, or null when none is given.
 * The host first asks the person in its own dialog, in the page's language, showing the command
 * and `folder` (the root the agent reported for this binding); a refusal ("command not
 * approved") gives null like any other failure.
 */
export async function signGrant(command: string, projectId: string, runId: string, folder?: string): Promise<string | null> {
  if (!getBridge()) return null;
  const args: Record<string, unknown> = { command, project: projectId, runId, locale: locale.value };
  if (folder) args.folder = folder;
  try {
    const grant = await invokeHost<unknown>("sign_command_grant", args);
    return typeof grant === "string" && grant !== "" ? grant : null;
  } catch (err) {
    console.warn("[quorix] sign_command_grant failed:", err);
    return null;
  }
}

/** An id for one run or write, unique enough to refer to it in status and cancel requests. */
export function newRunId(): string {
  const c = typeof crypto === "undefined" ? undefined : crypto;
  if (c && typeof c.randomUUID === "function") return c.randomUUID();
  return "run-" + Date.now() + "-" + Math.random().toString(16).slice(2);
}
