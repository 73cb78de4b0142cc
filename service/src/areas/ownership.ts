import { notFound } from "../http/errors.ts";
import { findUserProject, type ProjectRow } from "../store/projects.ts";
import type { StoreContext } from "../store/store-context.ts";
import { findUserTask, type TaskRow } from "../store/tasks.ts";

// Another user's object answers 404 exactly like an unknown id, so ids cannot be probed.

/** The user's task, or 404 (also for another user's task). */
export function ownTask(ctx: StoreContext, userId: string, id: string): TaskRow {
  const row = findUserTask(ctx, userId, id);
  if (!row) throw notFound();
  return row;
}

/** The user's project, or 404 (also for another user's project). */
export function ownProject(ctx: StoreContext, userId: string, id: string): ProjectRow {
  const row = findUserProject(ctx, userId, id);
  if (!row) throw notFound();
  return row;
}
