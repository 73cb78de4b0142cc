/**
 * Running one local job on the agent and turning the outcome into the result the service
 * expects. Everything the agent says is mapped here; the runner only decides what happens next.
 */
import type { LocalJob, LocalJobResult, PatchResult, RunCommandPayload, WritePatchPayload } from "@quorix/protocol";
import type { ExecuteAnswer, WriteResult } from "../../../lib/agent.ts";
import { errorMessage } from "../../../lib/error-message.ts";

/** The texts the service reads in results; fixed, not translated. */
export const AGENT_UNAVAILABLE = "local agent unavailable";
/** The person refused the command in the host's dialog (or it could not ask them). */
export const COMMAND_NOT_APPROVED = "command not approved";
/** A file the person unticked in the approval: held back, never written. */
export const REJECTED_BY_PERSON = "rejected by the person";

/** What running a job needs from the local agent client; tests hand in fakes. */
export interface JobAgent {
  agentHealthy(): Promise<boolean>;
  runLocalCommand(command: string, projectDir: string, runId: string): Promise<ExecuteAnswer | null>;
  /** Writes `path` inside the project folder `projectDir`, which the agent binds; never outside it. */
  writeLocalFile(path: string, dataB64: string, runId: string, append: boolean, projectDir: string): Promise<WriteResult>;
  commandToString(cmd: string[] | string): string;
  textToBase64(text: string): string;
  isAgentUnavailable(error: unknown): boolean;
}

export type UserOs = "windows" | "macos" | "linux";


/**
 * Runs `job` in `localDir` and answers its result; it never throws. A write job writes none of
 * the files in `leftOut` (paths without a leading "/"), which the person unticked.
 */
export async function runLocalJob(job: LocalJob, localDir: string, os: UserOs, agent: JobAgent, leftOut: ReadonlySet<string> = new Set()): Promise<LocalJobResult> {
  if (!(await agent.agentHealthy())) return { ok: false, error: AGENT_UNAVAILABLE };
  if (job.type === "write_patch") return writeFiles(job, localDir, agent, leftOut);
  if (job.type === "run_command") return runCommand(job, localDir, os, agent);
  return { ok: false, error: "unknown job type: " + String((job as { type?: unknown }).type) };
}

async function writeFiles(job: LocalJob, localDir: string, agent: JobAgent, leftOut: ReadonlySet<string>): Promise<LocalJobResult> {
  const files = Array.isArray((job.payload as WritePatchPayload).files) ? (job.payload as WritePatchPayload).files : [];
  const written: PatchResult[] = [];
  const rejected: PatchResult[] = [];
  for (let i = 0; i < files.length; i++) {
    const entry = files[i]!;
    if (typeof entry?.path !== "string" || entry.path === "") continue;
    // The path is the server's, so the model's: it stays relative to the project folder (a
    // leading "/" means the folder's top) and the write refuses it when it leads out.
    const path = entry.path.replace(/^\/+/, "");
    if (leftOut.has(path.replace(/\\/g, "/"))) {
      rejected.push({ path: entry.path, ok: false, error: REJECTED_BY_PERSON });
      continue;
    }
    const outcome = await agent.writeLocalFile(path, agent.textToBase64(entry.content ?? ""), job.id + ":" + i, entry.append === true, localDir);
    if (outcome.code === "agent_unavailable") return { ok: false, error: AGENT_UNAVAILABLE };
    if (outcome.code === "result_unknown") return { ok: false, status: "running", error: "write result unknown" };
    if (!outcome.ok) return { ok: false, error: outcome.error || "write failed" };
    written.push({ path: entry.path, ok: true, error: "" });
  }
  // A job with nothing written is no success, even though nothing failed.
  const reported = [...written, ...rejected];
  if (written.length > 0) return { ok: true, files: reported };
  return { ok: false, files: reported, error: rejected.length > 0 ? REJECTED_BY_PERSON : "" };
}

async function runCommand(job: LocalJob, localDir: string, os: UserOs, agent: JobAgent): Promise<LocalJobResult> {
  const line = agent.commandToString((job.payload as RunCommandPayload).cmd ?? "");
  const shell = os === "windows" ? "cmd" : "sh";
  let answer: ExecuteAnswer | null;
  try {
    answer = await agent.runLocalCommand(line, localDir, job.id);
  } catch (error) {
    if (agent.isAgentUnavailable(error)) answer = null;
    else return { ok: false, error: errorMessage(error) };
  }
  if (!answer) return { ok: false, error: AGENT_UNAVAILABLE };
  // Still asking for approval means the host gave no grant: the person refused the command.
  if (answer.requires_approval === true) return { ok: false, error: COMMAND_NOT_APPROVED };
  const status = typeof answer.status === "string" && answer.status ? answer.status : "completed";
  const stdout = typeof answer.stdout === "string" ? answer.stdout : "";
  const stderr = typeof answer.stderr === "string" ? answer.stderr : "";
  const exitCode = typeof answer.returncode === "number" ? answer.returncode : null;
  switch (status) {
    case "running":
      return { ok: false, status, error: "operation still running" };
    case "cancelled":
      return { ok: false, status, error: "cancelled by user" };
    case "timeout":
      return { ok: false, status, exit_code: -1, stdout, stderr: stderr || "command timed out", error: "command timed out", shell };
    case "error":
      return { ok: false, status, exit_code: exitCode, stdout, stderr, error: stderr || "execution error", shell };
    default:
      return { ok: true, status, exit_code: exitCode, stdout, stderr, shell };
  }
}
