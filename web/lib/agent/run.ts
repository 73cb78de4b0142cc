/**
 * Commands on the local agent, with the approval round-trip: when the agent asks for
 * approval, the host signs a grant for exactly this command, binding and run, and the same
 * request goes once more with it.
 */
import { isDesktop } from "../desktop.ts";
import { agentPost, bindAgentProject, currentBinding, newRunId, signGrant } from "./client.ts";
import { isAgentUnavailable } from "./errors.ts";

/** The agent's `/execute` answer. */
export interface ExecuteAnswer {
  requires_approval?: boolean;
  command?: string;
  returncode?: number | null;
  stdout?: string;
  stderr?: string;
  /** "completed" when absent, else "running", "cancelled", "timeout" or "error". */
  status?: string;
  [field: string]: unknown;
}

/**
 * Runs one command line in `projectDir` on the local agent. Null when there is no agent (the
 * caller falls back to the server). An answer that still asks for approval is returned as it
 * came when the host gave no grant (the person denied it in the host's dialog, or it could not be
 * signed), so the caller can ask the user. A binding problem or an
 * agent HTTP error of the binding propagates.
 */
export async function runLocalCommand(command: string, projectDir: string, runId?: string): Promise<ExecuteAnswer | null> {
  if (!isDesktop()) return null;
  let projectId: string;
  try {
    projectId = await bindAgentProject(projectDir);
  } catch (err) {
    if (isAgentUnavailable(err)) return null;
    throw err;
  }
  const id = runId || newRunId();
  const body: { command: string; run_id: string; grant?: string } = { command, run_id: id };

  for (let attempt = 1; attempt <= 2; attempt++) {
    let answer: ExecuteAnswer | null;
    try {
      answer = await agentPost<ExecuteAnswer>("/execute", body);
    } catch {
      // One failed request is retried as it was; a second failure means no result.
      continue;
    }
    if (!answer) return null;
    if (answer.requires_approval !== true) return answer;
    // Approval asked again although a grant went with the request: the grant did not hold.
    if (body.grant !== undefined) return null;
    // The host shows the person this command and folder before it signs; a refusal leaves the
    // agent's own answer to the caller.
    const grant = await signGrant(command, projectId, id, currentBinding()?.root);
    if (!grant) return answer;
    body.grant = grant;
  }
  return null;
}

/** Asks the agent to stop the run or write `runId`; true when it says it did. */
export async function cancelLocalRun(runId: string): Promise<boolean> {
  try {
    const answer = await agentPost<{ ok?: unknown }>("/cancel", { run_id: runId });
    return answer?.ok === true;
  } catch {
    return false;
  }
}

/** Lets the user choose a folder through the agent; its absolute path, or null. */
export async function pickFolder(): Promise<string | null> {
  if (!isDesktop()) return null;
  try {
    const answer = await agentPost<{ ok?: unknown; path?: unknown }>("/pick_folder", {});
    return answer?.ok === true && typeof answer.path === "string" && answer.path !== "" ? answer.path : null;
  } catch {
    return null;
  }
}
