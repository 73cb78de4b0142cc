/**
 * Loads the map of a project on this computer through the local agent: its file names, and its
 * history from `git log`, which the agent runs without asking because it only reads. Nothing
 * here asks the person for consent: a history the agent would want approved is left out.
 */
import type { ArchitectureSnapshot } from "@quorix/protocol";
import { agentPost, bindAgentProject, listLocalProjectFiles, newRunId, type ExecuteAnswer } from "../../lib/agent.ts";
import { GIT_LOG_COMMAND, parseGitLog, snapshotFromFiles, type LocalHistory } from "./local-snapshot.ts";

/** The snapshot, or null when there is no local agent to read the folder. Agent refusals throw. */
export async function loadLocalSnapshot(project: { name: string; project_dir: string }): Promise<ArchitectureSnapshot | null> {
  const listing = await listLocalProjectFiles(project.project_dir);
  if (!listing) return null;
  const history = await readLocalHistory(project.project_dir);
  return snapshotFromFiles(project.name, listing.files, listing.truncated, history);
}

/** The folder's history; null when it is no repository, has no commit yet, or git cannot run. */
async function readLocalHistory(folder: string): Promise<LocalHistory | null> {
  try {
    await bindAgentProject(folder);
    const answer = await agentPost<ExecuteAnswer>("/execute", { command: GIT_LOG_COMMAND, run_id: newRunId() });
    if (!answer || answer.requires_approval === true || answer.returncode !== 0) return null;
    return parseGitLog(typeof answer.stdout === "string" ? answer.stdout : "");
  } catch {
    // The tree is worth showing without its history.
    return null;
  }
}
