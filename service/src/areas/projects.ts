import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import type { BulkDeleteAnswer, Preset, Project, ProjectCreateAnswer } from "@quorix/protocol";
import type { AppContext, Area } from "../context.ts";
import { invalid } from "../http/errors.ts";
import type { Req } from "../http/router.ts";
import { optBool, optString, queryFlag, reqBool, reqString, reqStringArray } from "../http/validate.ts";
import {
  deleteProjectRows, findUserProject, insertProject, listUserProjects, projectTaskIds, renameProject, setProjectArchived, toProject,
  type ProjectRow,
} from "../store/projects.ts";
import type { StoreContext } from "../store/store-context.ts";
import { findUserTask } from "../store/tasks.ts";
import { getUser } from "../store/users.ts";
import { ownProject } from "./ownership.ts";
import { PRESETS, presetCard } from "./presets.ts";
import { allocateProjectDir, isLocalAbsolute, resolveInside, workspaceToFs, type WorkspaceRoot } from "../folders/workspace-paths.ts";

/** Makes a server project from a preset, writing the preset's files into its new folder. */
export function createFromPreset(ctx: StoreContext & WorkspaceRoot, userId: string, slug: string, name: string): ProjectRow {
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
    chats = ctx.engine.deleteTasks(taskIds);
    deleteProjectRows(ctx, projects.map((project) => project.id));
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
  setProjectArchived(ctx, project.id, archived);
  return toProject({ ...project, archived: archived ? 1 : 0 });
}

export const projectsArea: Area = {
  name: "projects",
  register(ctx) {
    const { api } = ctx.router;

    api.get("/projects", (req): Project[] => {
      return listUserProjects(ctx, req.user!.id, queryFlag(req.query, "archived")).map(toProject);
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
      renameProject(ctx, project.id, name);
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
        .map((id) => findUserProject(ctx, userId, id))
        .filter((row): row is ProjectRow => row !== null);
      const ownChats = chatIds.filter((id) => findUserTask(ctx, userId, id) !== null);
      let deletedChats = 0;
      ctx.db.transaction(() => {
        deletedChats += ctx.engine.deleteTasks(ownChats);
        deletedChats += deleteProjects(ctx, projects, withChats).chats;
      })();
      return { deleted_projects: projects.length, deleted_chats: deletedChats };
    });
  },
};
