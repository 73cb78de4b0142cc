/**
 * The server's queue of local jobs: work the service hands to this machine for a task.
 * These go to the service, not the agent, so they work in a browser too.
 */
import { api } from "../api.ts";
import type { LocalJob, LocalJobAcceptAnswer, LocalJobCancelAnswer, LocalJobResult } from "@quorix/protocol";
import { truncateJobResult } from "./text.ts";

function jobPath(id: string, action: string): string {
  return "/local/jobs/" + encodeURIComponent(id) + "/" + action;
}

/** The task's local jobs (all jobs without a task id); an error or a malformed answer reads as none. */
export async function listLocalJobs(taskId?: string | null): Promise<LocalJob[]> {
  try {
    const answer = await api.get<unknown>("/local/jobs" + (taskId ? "?task_id=" + encodeURIComponent(taskId) : ""));
    return Array.isArray(answer) ? (answer as LocalJob[]) : [];
  } catch {
    return [];
  }
}

export function acceptLocalJob(id: string): Promise<LocalJobAcceptAnswer> {
  return api.post<LocalJobAcceptAnswer>(jobPath(id, "accept"));
}

export function cancelLocalJob(id: string): Promise<LocalJobCancelAnswer> {
  return api.post<LocalJobCancelAnswer>(jobPath(id, "cancel"));
}

/**
 * Reports a job's outcome. A server that refuses the large body gets one more try with
 * tighter output limits, so the outcome still arrives; if that fails too, the first error is
 * the one worth showing.
 */
export async function postJobResult(id: string, result: LocalJobResult): Promise<void> {
  try {
    await api.post(jobPath(id, "result"), truncateJobResult(result, 50_000, 20_000));
  } catch (first) {
    try {
      await api.post(jobPath(id, "result"), truncateJobResult(result, 8000, 4000));
    } catch {
      throw first;
    }
  }
}
