import type { Area } from "../context.ts";
import { isoNow, newId } from "../util.ts";
import { createUser, getUserByEmail, hashPassword } from "./accounts-store.ts";
import { createFromPreset } from "./projects.ts";
import { addMessage } from "./tasks-store.ts";

export const DEMO_EMAIL = "demo@quorix.local";
export const DEMO_PASSWORD = "quorix-demo";

/**
 * `--seed-demo`: a verified demo account on the "pro" plan with two projects, the first with one
 * chat that the scripted agent works through right after start; made once per database.
 */
export const seedArea: Area = {
  name: "seed",
  register() {},
  async start(ctx) {
    if (!ctx.options.seedDemo || getUserByEmail(ctx, DEMO_EMAIL)) return;
    const user = createUser(ctx, { email: DEMO_EMAIL, passwordHash: await hashPassword(DEMO_PASSWORD), displayName: "Demo", verified: true, planCode: "pro" });
    const api = createFromPreset(ctx, user.id, "fastapi", "Demo API");
    createFromPreset(ctx, user.id, "telegram-bot", "Бот поддержки");
    const prompt = "Добавь в FastAPI эндпоинт /version, который возвращает версию сервиса";
    const id = newId("tsk");
    const now = isoNow(ctx.now());
    // Queued: the engine picks it up with every other unfinished task once the service listens.
    ctx.db.prepare(`INSERT INTO tasks (id, user_id, project_id, project_dir, project_name, title, prompt, status, execution, execution_os,
        auto_exec, auto_resume, model, archived, created_at, updated_at)
      VALUES (?, ?, ?, ?, ?, ?, ?, 'queued', 'server', NULL, 1, 1, NULL, 0, ?, ?)`).run(id, user.id, api.id, api.project_dir, api.name, "Эндпоинт /version", prompt, now, now);
    addMessage(ctx, id, "user", prompt);
    ctx.log.info(`demo account created: ${DEMO_EMAIL}`);
  },
};
