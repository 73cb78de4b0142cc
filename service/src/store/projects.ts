import type { Project } from "@quorix/protocol";
import { isoNow, newId } from "../util.ts";
import type { StoreContext } from "./store-context.ts";

export interface ProjectRow {
  id: string;
  user_id: string;
  name: string;
  project_dir: string;
  folder_path: string;
  local: number;
  archived: number;
  preset_slug: string | null;
  created_at: string;
  updated_at: string;
}

export function toProject(row: ProjectRow): Project {
  return {
    id: row.id,
    name: row.name,
    project_dir: row.project_dir,
    folder_path: row.folder_path,
    created_at: row.created_at,
    local: row.local === 1,
    archived: row.archived === 1,
    preset_slug: row.preset_slug,
  };
}

/** The user's project, or null also for another user's project. */
export function findUserProject(ctx: StoreContext, userId: string, id: string): ProjectRow | null {
  return (ctx.db.prepare("SELECT * FROM projects WHERE id = ? AND user_id = ?").get(id, userId) as ProjectRow | undefined) ?? null;
}

/** The user's projects, newest first, either the archived or the current ones. */
export function listUserProjects(ctx: StoreContext, userId: string, archived: boolean): ProjectRow[] {
  return ctx.db.prepare("SELECT * FROM projects WHERE user_id = ? AND archived = ? ORDER BY created_at DESC, rowid DESC").all(userId, archived ? 1 : 0) as ProjectRow[];
}

/** The user's server projects, oldest first. */
export function userServerProjects(ctx: StoreContext, userId: string): ProjectRow[] {
  return ctx.db.prepare("SELECT * FROM projects WHERE user_id = ? AND local = 0 ORDER BY created_at, rowid").all(userId) as ProjectRow[];
}

/** The user's server project that works in a folder ("/workspace/abc"), if any. */
export function serverProjectByDir(ctx: StoreContext, userId: string, projectDir: string): ProjectRow | null {
  return (ctx.db.prepare("SELECT * FROM projects WHERE user_id = ? AND project_dir = ? AND local = 0").get(userId, projectDir) as ProjectRow | undefined) ?? null;
}

/** The user's oldest local project on a folder of their computer, if any. */
export function localProjectByDir(ctx: StoreContext, userId: string, folder: string): ProjectRow | null {
  return (ctx.db.prepare("SELECT * FROM projects WHERE user_id = ? AND local = 1 AND project_dir = ? ORDER BY created_at LIMIT 1").get(userId, folder) as ProjectRow | undefined) ?? null;
}

/** Whether any account's project already works in a folder. */
export function projectDirTaken(ctx: StoreContext, projectDir: string): boolean {
  return ctx.db.prepare("SELECT 1 FROM projects WHERE project_dir = ?").get(projectDir) !== undefined;
}

/** Ids of the user's tasks that belong to a project by the project rule (id, or folder with "-" suffix). */
export function projectTaskIds(ctx: StoreContext, project: ProjectRow): string[] {
  const rows = ctx.db.prepare(`SELECT id FROM tasks WHERE user_id = @user AND (project_id = @id OR (
      @dir <> '' AND project_dir IS NOT NULL AND (project_dir = @dir OR substr(project_dir, 1, length(@dir) + 1) = @dir || '-')))`)
    .all({ user: project.user_id, id: project.id, dir: project.project_dir }) as { id: string }[];
  return rows.map((row) => row.id);
}

export function insertProject(ctx: StoreContext, userId: string, fields: { name: string; projectDir: string; folderPath: string; local: boolean; presetSlug: string | null }): ProjectRow {
  const id = newId("prj");
  const now = isoNow(ctx.now());
  ctx.db.prepare(`INSERT INTO projects (id, user_id, name, project_dir, folder_path, local, archived, preset_slug, created_at, updated_at)
    VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?)`).run(id, userId, fields.name, fields.projectDir, fields.folderPath, fields.local ? 1 : 0, fields.presetSlug, now, now);
  return ctx.db.prepare("SELECT * FROM projects WHERE id = ?").get(id) as ProjectRow;
}

export function renameProject(ctx: StoreContext, id: string, name: string): void {
  ctx.db.prepare("UPDATE projects SET name = ?, updated_at = ? WHERE id = ?").run(name, isoNow(ctx.now()), id);
}

export function setProjectArchived(ctx: StoreContext, id: string, archived: boolean): void {
  ctx.db.prepare("UPDATE projects SET archived = ?, updated_at = ? WHERE id = ?").run(archived ? 1 : 0, isoNow(ctx.now()), id);
}

export function deleteProjectRows(ctx: StoreContext, ids: string[]): void {
  const remove = ctx.db.prepare("DELETE FROM projects WHERE id = ?");
  for (const id of ids) remove.run(id);
}
