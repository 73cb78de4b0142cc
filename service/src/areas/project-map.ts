import type { Area } from "../context.ts";
import { badRequest, invalid, notFound } from "../http/errors.ts";
import { queryFlag } from "../http/validate.ts";
import { realDir } from "../folders/user-folders.ts";
import { projectActivity } from "../projectmap/activity.ts";
import { buildSnapshot, type ArchitectureSnapshot } from "../projectmap/snapshot.ts";
import { getUser } from "../store/users.ts";
import { ownProject } from "./ownership.ts";
import { workspaceToFs } from "../folders/workspace-paths.ts";

/** A snapshot is reused this long unless the page asks for a refresh (after a task, or by hand). */
export const SNAPSHOT_TTL_MS = 30_000;
/** Snapshots kept at once; each may hold a few thousand nodes. */
const MAX_CACHED_SNAPSHOTS = 64;

/** The project map's data: the architecture snapshot of a project folder and its live activity. */
export const projectMapArea: Area = {
  name: "project-map",
  register(ctx) {
    const { api } = ctx.router;
    const cache = new Map<string, { at: number; snapshot: ArchitectureSnapshot }>();

    api.get("/projects/:id/architecture", async (req) => {
      const project = ownProject(ctx, req.user!.id, req.params.id!);
      // The map is drawn from the service's own copy of a project; a local folder is the user's.
      if (project.local) throw badRequest("local_project");
      const fsPath = realDir(workspaceToFs(ctx, project.project_dir));
      if (!fsPath || fsPath === realDir(ctx.workspaceRoot)) throw notFound("folder_missing");
      const cached = cache.get(project.id);
      if (cached && !queryFlag(req.query, "refresh") && ctx.now() - cached.at < SNAPSHOT_TTL_MS && cached.snapshot.project === project.name) return cached.snapshot;
      const snapshot = await buildSnapshot(ctx, project, fsPath);
      cache.delete(project.id);
      cache.set(project.id, { at: ctx.now(), snapshot });
      // Map order is insertion order, so the first key is the snapshot built longest ago.
      if (cache.size > MAX_CACHED_SNAPSHOTS) cache.delete(cache.keys().next().value!);
      return snapshot;
    });

    api.get("/projects/:id/activity", (req) => {
      const project = ownProject(ctx, req.user!.id, req.params.id!);
      const raw = req.query.get("since_id") ?? "0";
      if (!/^\d{1,15}$/.test(raw)) throw invalid("since_id", "must be a whole number of 0 or more");
      return projectActivity(ctx, project, Number(raw), getUser(ctx, req.user!.id)?.locale ?? "ru");
    });
  },
};
