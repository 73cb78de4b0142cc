import type { Area } from "../context.ts";
import { hashPassword } from "../accounts/credentials.ts";
import { insertTask } from "../store/tasks.ts";
import { createUser, getUserByEmail } from "../store/users.ts";
import { createFromPreset } from "./projects.ts";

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
    // Queued: the engine picks it up with every other unfinished task once the service listens.
    insertTask(ctx, {
      userId: user.id, projectId: api.id, projectDir: api.project_dir, projectName: api.name, title: "Эндпоинт /version", prompt,
      execution: "server", executionOs: null, autoExec: true, autoResume: true, model: null,
    });
    ctx.log.info(`demo account created: ${DEMO_EMAIL}`);
  },
};
