import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import type { Area } from "../context.ts";
import { invalid } from "../http/errors.ts";
import { optBool, optString, reqEnum } from "../http/validate.ts";
import { AGENTS } from "../agents/catalogue.ts";
import { CODEGEN_LANGUAGES, generateApp } from "../agents/codegen-templates.ts";
import { allocateProjectDir, resolveInside } from "../folders/workspace-paths.ts";
import { costMinor, modelById } from "../llm/models.ts";
import { insertProject } from "../store/projects.ts";
import { recordUsage } from "../store/usage.ts";
import { assertWithinLimits } from "./limits.ts";

/** The model the code generator's usage is counted under. */
const CODEGEN_MODEL = "quorix-coder-m";

/** The agents catalogue and the code generator agent. */
export const agentsArea: Area = {
  name: "agents",
  register(ctx) {
    const { api } = ctx.router;

    api.get("/agents", () => AGENTS, { auth: "optional" });

    api.post("/agents/code_generator", (req) => {
      // The task goes into the answer exactly as typed; only its emptiness is judged trimmed.
      const task = req.body.task;
      if (typeof task !== "string" || task.trim() === "") throw invalid("task", task === undefined || task === null ? "required" : typeof task !== "string" ? "must be a string" : "must not be empty");
      if (task.length > 8000) throw invalid("task", "must be at most 8000 characters");
      const language = reqEnum(req.body, "language", CODEGEN_LANGUAGES);
      const framework = optString(req.body, "framework", { max: 64 }) ?? "";
      const name = optString(req.body, "name", { max: 120 }) ?? "";
      const save = optBool(req.body, "save") ?? true;
      const userId = req.user!.id;
      assertWithinLimits(ctx, userId);
      const app = generateApp({ task, language, framework, name });
      const tokens = Math.max(200, Math.round(app.files.reduce((sum, file) => sum + file.content.length, 0) / 4));
      const model = modelById(CODEGEN_MODEL)!;
      let saved: { project_id: string; project_dir: string } | null = null;
      if (save) {
        const dir = allocateProjectDir(ctx, app.app.name);
        for (const file of app.files) {
          const target = resolveInside(dir.fsPath, file.path)!;
          mkdirSync(path.dirname(target), { recursive: true });
          writeFileSync(target, file.content);
        }
        const project = insertProject(ctx, userId, { name: app.app.name, projectDir: dir.interfacePath, folderPath: "", local: false, presetSlug: null });
        saved = { project_id: project.id, project_dir: project.project_dir };
      }
      recordUsage(ctx, { userId, taskId: null, projectId: saved?.project_id ?? null, model: model.id, tokens, costMinor: costMinor(model, tokens) });
      return { saved: saved !== null, ...(saved ?? {}), language, framework, ...app, model: model.id };
    }, { bodyLimit: 64 << 10 });
  },
};
