import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import type { BulkDeleteAnswer, Preset, Project, ProjectCreateAnswer } from "@quorix/protocol";
import type { AppContext, Area } from "../context.ts";
import { invalid, notFound } from "../http/errors.ts";
import type { Req } from "../http/router.ts";
import { optBool, optString, queryFlag, reqBool, reqString, reqStringArray } from "../http/validate.ts";
import { isoNow, newId } from "../util.ts";
import { getUser } from "./accounts-store.ts";
import { PRESETS, presetCard } from "./presets.ts";
import { deleteTasks } from "./tasks-store.ts";
import { allocateProjectDir, isLocalAbsolute, resolveInside, workspaceToFs } from "./workspace-paths.ts";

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

/** The user's project, or 404 (also for another user's project). */
export function ownProject(ctx: AppContext, userId: string, id: string): ProjectRow {
  const row = ctx.db.prepare("SELECT * FROM projects WHERE id = ? AND user_id = ?").get(id, userId) as ProjectRow | undefined;
  if (!row) throw notFound();
  return row;
}

/** Ids of the user's tasks that belong to a project by the project rule (id, or folder with "-" suffix). */
export function projectTaskIds(ctx: AppContext, project: ProjectRow): string[] {
  const rows = ctx.db.prepare(`SELECT id FROM tasks WHERE user_id = @user AND (project_id = @id OR (
      @dir <> '' AND project_dir IS NOT NULL AND (project_dir = @dir OR substr(project_dir, 1, length(@dir) + 1) = @dir || '-')))`)
    .all({ user: project.user_id, id: project.id, dir: project.project_dir }) as { id: string }[];
  return rows.map((row) => row.id);
}

export function insertProject(ctx: AppContext, userId: string, fields: { name: string; projectDir: string; folderPath: string; local: boolean; presetSlug: string | null }): ProjectRow {
  const id = newId("prj");
  const now = isoNow(ctx.now());
  ctx.db.prepare(`INSERT INTO projects (id, user_id, name, project_dir, folder_path, local, archived, preset_slug, created_at, updated_at)
    VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?)`).run(id, userId, fields.name, fields.projectDir, fields.folderPath, fields.local ? 1 : 0, fields.presetSlug, now, now);
  return ctx.db.prepare("SELECT * FROM projects WHERE id = ?").get(id) as ProjectRow;
}

/** Makes a server project from a preset, writing the preset's files into its new folder. */
export function createFromPreset(ctx: AppContext, userId: string, slug: string, name: string): ProjectRow {
  const preset = PRESETS.find((item) => item.slug === slug);
  if (!preset) throw invalid("preset_slug", "unknown preset");
  const dir = allocateProjectDir(ctx, name || preset.name_en);
  for (const [relative, content] of Object.entries(preset.files)) {
    const target = resolveInside(dir.fsPath, relative)!;
    mkdirSync(path.dirname(target), { recursive: true });
    writeFileSync(target, content);
  }
  return insertProject(ctx, userId, { name, projectDir: dir.interfacePath, folderPath: "", local: false, presetSlug: preset.slug });
}

/** Deletes projects (and, when asked, their chats) in one transaction; server folders are removed after it. */
function deleteProjects(ctx: AppContext, projects: ProjectRow[], withChats: boolean): { chats: number } {
  const taskIds = withChats ? [...new Set(projects.flatMap((project) => projectTaskIds(ctx, project)))] : [];
  let chats = 0;
  ctx.db.transaction(() => {
    chats = deleteTasks(ctx, taskIds);
    const remove = ctx.db.prepare("DELETE FROM projects WHERE id = ?");
    for (const project of projects) remove.run(project.id);
  })();
  for (const project of projects) {
    if (project.local) continue; // The user's own folders are never touched.
    const fsPath = workspaceToFs(ctx, project.project_dir);
    if (fsPath && fsPath !== ctx.workspaceRoot) {
      try {
        rmSync(fsPath, { recursive: true, force: true });
      } catch (error) {
        ctx.log.warn(`could not remove project folder ${project.project_dir}: ${(error as Error).message}`);
      }
    }
  }
  return { chats };
}

function setArchived(ctx: AppContext, req: Req, archived: boolean): Project {
  const project = ownProject(ctx, req.user!.id, req.params.id!);
  ctx.db.prepare("UPDATE projects SET archived = ?, updated_at = ? WHERE id = ?").run(archived ? 1 : 0, isoNow(ctx.now()), project.id);
  return toProject({ ...project, archived: archived ? 1 : 0 });
}

export const projectsArea: Area = {
  name: "projects",
  register(ctx) {
    const { api } = ctx.router;

    api.get("/projects", (req): Project[] => {
      const rows = ctx.db.prepare("SELECT * FROM projects WHERE user_id = ? AND archived = ? ORDER BY created_at DESC, rowid DESC")
        .all(req.user!.id, queryFlag(req.query, "archived") ? 1 : 0) as ProjectRow[];
      return rows.map(toProject);
    });

    api.post("/projects", (req): ProjectCreateAnswer => {
      const name = reqString(req.body, "name", { max: 120 });
      const folderPath = optString(req.body, "folder_path", { max: 1024 }) ?? "";
      const local = optBool(req.body, "local") ?? false;
      let row: ProjectRow;
      if (local) {
        if (!isLocalAbsolute(folderPath)) throw invalid("folder_path", "must be an absolute local folder when local is true");
        // A local folder is the user's own: it is kept exactly as given and never created here.
        row = insertProject(ctx, req.user!.id, { name, projectDir: folderPath, folderPath, local: true, presetSlug: null });
      } else {
        const dir = allocateProjectDir(ctx, name);
        row = insertProject(ctx, req.user!.id, { name, projectDir: dir.interfacePath, folderPath, local: false, presetSlug: null });
      }
      return { project_id: row.id, name: row.name, project_dir: row.project_dir };
    });

    api.post("/projects/from-preset", (req): ProjectCreateAnswer => {
      const slug = reqString(req.body, "preset_slug", { max: 64 });
      const preset = PRESETS.find((item) => item.slug === slug);
      if (!preset) throw invalid("preset_slug", "unknown preset");
      const typed = optString(req.body, "name", { max: 120 }) ?? "";
      const locale = getUser(ctx, req.user!.id)?.locale;
      const row = createFromPreset(ctx, req.user!.id, slug, typed || (locale === "en" ? preset.name_en : preset.name_ru));
      return { project_id: row.id, name: row.name, project_dir: row.project_dir };
    });

    api.get("/presets", (): Preset[] => PRESETS.map(presetCard));

    api.get("/projects/:id", (req): Project => toProject(ownProject(ctx, req.user!.id, req.params.id!)));

    api.put("/projects/:id", (req): Project => {
      const project = ownProject(ctx, req.user!.id, req.params.id!);
      const name = reqString(req.body, "name", { max: 120 });
      ctx.db.prepare("UPDATE projects SET name = ?, updated_at = ? WHERE id = ?").run(name, isoNow(ctx.now()), project.id);
      return toProject({ ...project, name });
    });

    api.del("/projects/:id", (req) => {
      const project = ownProject(ctx, req.user!.id, req.params.id!);
      const { chats } = deleteProjects(ctx, [project], queryFlag(req.query, "with_chats"));
      return { ok: true, deleted_chats: chats };
    });

    api.post("/projects/:id/archive", (req) => setArchived(ctx, req, true));
    api.post("/projects/:id/restore", (req) => setArchived(ctx, req, false));

    api.post("/projects/bulk-delete", (req): BulkDeleteAnswer => {
      const projectIds = reqStringArray(req.body, "project_ids", { max: 1000, itemMax: 64 });
      const chatIds = reqStringArray(req.body, "chat_ids", { max: 5000, itemMax: 64 });
      const withChats = req.body.with_chats === undefined ? false : reqBool(req.body, "with_chats");
      const userId = req.user!.id;
      // Unknown and foreign ids are skipped rather than failing the whole request.
      const projects = projectIds
        .map((id) => ctx.db.prepare("SELECT * FROM projects WHERE id = ? AND user_id = ?").get(id, userId) as ProjectRow | undefined)
        .filter((row): row is ProjectRow => row !== undefined);
      const ownChats = chatIds.filter((id) => ctx.db.prepare("SELECT 1 FROM tasks WHERE id = ? AND user_id = ?").get(id, userId));
      let deletedChats = 0;
      ctx.db.transaction(() => {
        deletedChats += deleteTasks(ctx, ownChats);
        deletedChats += deleteProjects(ctx, projects, withChats).chats;
      })();
      return { deleted_projects: projects.length, deleted_chats: deletedChats };
    });
  },
};
