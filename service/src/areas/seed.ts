import type { Area } from "../context.ts";
import { createUser, getUserByEmail, hashPassword } from "./accounts-store.ts";
import { createFromPreset } from "./projects.ts";

export const DEMO_EMAIL = "demo@quorix.local";
export const DEMO_PASSWORD = "quorix-demo";

/** `--seed-demo`: a verified demo account on the "pro" plan with two projects; run once per database. */
export const seedArea: Area = {
  name: "seed",
  register() {},
  async start(ctx) {
    if (!ctx.options.seedDemo || getUserByEmail(ctx, DEMO_EMAIL)) return;
    const user = createUser(ctx, { email: DEMO_EMAIL, passwordHash: await hashPassword(DEMO_PASSWORD), displayName: "Demo", verified: true, planCode: "pro" });
    createFromPreset(ctx, user.id, "fastapi", "Demo API");
    createFromPreset(ctx, user.id, "telegram-bot", "Бот поддержки");
    ctx.log.info(`demo account created: ${DEMO_EMAIL}`);
  },
};
