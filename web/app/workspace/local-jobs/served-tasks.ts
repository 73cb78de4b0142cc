/**
 * Which of the person's tasks the local job runner serves besides the chat's own: the local tasks
 * under way whose folder is the one bound on this computer. A task of another folder is left
 * alone, since its jobs must never run in this one.
 */
import type { Task } from "@quorix/protocol";
import { normalizeAgentPath } from "../../../lib/agent.ts";

/** Statuses in which the service may still hand out jobs for a task. */
const UNDER_WAY = new Set(["queued", "scheduled", "running"]);

export type ServedTask = Pick<Task, "id" | "status" | "execution" | "project_dir">;

/** True for a local task that may still wait for jobs. */
export function isLocalTaskUnderWay(task: Pick<Task, "status" | "execution">): boolean {
  return task.execution === "local" && UNDER_WAY.has(task.status);
}

/** True when the task works in `localDir` (the same folder, however its ending slashes are written). */
export function worksInFolder(task: Pick<Task, "project_dir">, localDir: string): boolean {
  const folder = normalizeAgentPath(localDir);
  return folder !== "" && normalizeAgentPath(task.project_dir) === folder;
}

/** The ids of the local tasks under way in `localDir`, in the list's order. */
export function localTasksUnderWay(tasks: readonly ServedTask[], localDir: string): string[] {
  return tasks.filter((task) => isLocalTaskUnderWay(task) && worksInFolder(task, localDir)).map((task) => task.id);
}
