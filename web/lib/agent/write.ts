/**
 * File writes through the local agent. A write whose request failed in transit may still have
 * happened, so before reporting "unavailable" the outcome is asked for by run id.
 */
import { isDesktop } from "../desktop.ts";
import { errorMessage } from "../error-message.ts";
import { agentPost, bindAgentProject, bindAgentProjectAgain, currentBinding, newRunId } from "./client.ts";
import { AgentHttpError, isAgentUnavailable } from "./errors.ts";
import { isAbsolutePath, projectRelativePath } from "./paths.ts";

/** Pause before each status poll, giving an interrupted write time to finish. */
export const WRITE_POLL_DELAY_MS = 800;
const WRITE_POLLS = 3;

export type WriteCode = "ok" | "agent_unavailable" | "binding_config" | "path_refused" | "agent_rejected" | "result_unknown";

/** The error of a path that leaves the project folder, followed by ": " and the path. */
export const PATH_LEAVES_PROJECT = "path leaves the project folder";

export interface WriteResult {
  ok: boolean;
  code: WriteCode;
  /** The written path, on success. */
  path?: string;
  /** Why it failed. */
  error?: string;
}

function failed(code: Exclude<WriteCode, "ok">, error: string): WriteResult {
  return { ok: false, code, error };
}

function written(path: unknown): WriteResult {
  return typeof path === "string" ? { ok: true, code: "ok", path } : { ok: true, code: "ok" };
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

interface WriteAnswer {
  ok?: unknown;
  path?: unknown;
  error?: unknown;
  status?: unknown;
}

interface WriteStatusAnswer {
  found?: unknown;
  status?: unknown;
  result?: WriteAnswer | null;
}

/**
 * Asks up to three times, 800 ms apart, how the write `runId` ended. Null when the agent does
 * not know it, cannot be asked, or still reports it running after the last poll.
 */
export async function pollWriteStatus(runId: string): Promise<WriteResult | null> {
  for (let poll = 1; poll <= WRITE_POLLS; poll++) {
    await sleep(WRITE_POLL_DELAY_MS);
    let answer: WriteStatusAnswer | null;
    try {
      answer = await agentPost<WriteStatusAnswer>("/write_status", { run_id: runId });
    } catch {
      return null;
    }
    if (!answer || answer.found !== true) return null;
    if (answer.status === "done" && answer.result && typeof answer.result === "object") {
      const r = answer.result;
      if (r.ok === true) return written(r.path);
      return failed("agent_rejected", typeof r.error === "string" && r.error ? r.error : "write failed");
    }
    if (answer.status !== "running") return null;
  }
  return null;
}

/** The agent's answer when the root a write names is no longer the one bound. */
const BINDING_CHANGED = "another project folder is bound";

function isBindingChanged(err: unknown): boolean {
  return err instanceof AgentHttpError && err.status === 409 && err.agentError === BINDING_CHANGED;
}

/** Where a write goes: the path relative to the bound root, and that root. */
interface WriteTarget {
  rel: string;
  root: string;
}

/**
 * Binds the project folder (`projectDir`, else the folder bound last; again, past the page's
 * memory, when `again`) and resolves `path` against it, or the failure that ends the write.
 */
async function writeTarget(path: string, projectDir: string | undefined, again: boolean): Promise<WriteTarget | WriteResult> {
  try {
    const folder = projectDir || currentBinding()?.dir;
    if (again && folder) await bindAgentProjectAgain(folder);
    else await bindAgentProject(projectDir);
  } catch (err) {
    return failed(isAgentUnavailable(err) ? "agent_unavailable" : "binding_config", errorMessage(err));
  }
  const binding = currentBinding();
  if (!binding) return failed("binding_config", "no project folder bound");
  const rel = projectRelativePath(path, binding);
  if (rel === null) return failed("path_refused", PATH_LEAVES_PROJECT + ": " + path);
  if (!rel) return failed("binding_config", "empty relative path");
  return { rel, root: binding.root };
}

function outcomeOf(answer: WriteAnswer | null): WriteResult {
  if (!answer) return failed("agent_unavailable", "local agent unavailable");
  if (answer.ok === true) return written(answer.path);
  if (answer.ok === false) return failed("agent_rejected", typeof answer.error === "string" && answer.error ? answer.error : "write failed");
  return failed("result_unknown", "write still " + (typeof answer.status === "string" && answer.status ? answer.status : "running"));
}

/**
 * Writes `dataB64` (standard base64) to `path` in the project folder `projectDir`, or in the
 * folder bound last when none is given. A relative path is taken inside that folder; an
 * absolute one must lie inside it. A path that leaves the folder is refused ("path_refused")
 * before anything is sent: paths come from the server and the model as often as from the
 * person, so only the project folder is ever bound, never a folder taken from the path.
 *
 * The write names the root it means; when another caller bound another folder meanwhile the
 * agent refuses it, and the folder is bound again for one more try.
 */
export async function writeLocalFile(
  path: string,
  dataB64: string,
  runId?: string,
  append = false,
  projectDir?: string,
): Promise<WriteResult> {
  if (!isDesktop()) return failed("agent_unavailable", "desktop required");
  // A folder that is named but not on this machine must not fall back to the folder bound last,
  // which may be another project's.
  if (projectDir && !isAbsolutePath(projectDir)) return failed("binding_config", "no absolute project directory: " + projectDir);
  const id = runId || newRunId();
  for (let attempt = 1; ; attempt++) {
    const target = await writeTarget(path, projectDir, attempt > 1);
    if ("code" in target) return target;
    try {
      const body = { path: target.rel, data_b64: dataB64, run_id: id, append, expect_root: target.root };
      return outcomeOf(await agentPost<WriteAnswer>("/write_file", body));
    } catch (err) {
      if (isBindingChanged(err) && attempt === 1) continue;
      if (isBindingChanged(err)) return failed("binding_config", BINDING_CHANGED);
      if (err instanceof AgentHttpError) return failed("agent_rejected", err.agentError || err.message);
      if (isAgentUnavailable(err)) {
        return (await pollWriteStatus(id)) ?? failed("result_unknown", "local agent /write_file transport error (run " + id + ")");
      }
      return failed("agent_rejected", errorMessage(err));
    }
  }
}

/**
 * The short form for the editor, uploads and code application, with the same folder rule: the
 * written path (the agent's, or the given one when the agent named none), or null on any failure.
 */
export async function saveLocalFile(path: string, dataB64: string, projectDir?: string): Promise<string | null> {
  const result = await writeLocalFile(path, dataB64, newRunId(), false, projectDir);
  return result.code === "ok" ? result.path || path : null;
}
