import { randomBytes } from "node:crypto";
import type { AuthMe } from "@quorix/protocol";
import { isoNow, newId } from "../util.ts";
import type { StoreContext } from "./store-context.ts";

/** A user row as stored. */
export interface UserRow {
  id: string;
  email: string;
  password_hash: string | null;
  display_name: string;
  verified: number;
  plan_code: string;
  referral_credits: number;
  locale: string;
  theme: string;
  accent: string;
  ref_code: string;
  referred_by: string | null;
  created_at: string;
}

export function getUser(ctx: StoreContext, id: string): UserRow | null {
  return (ctx.db.prepare("SELECT * FROM users WHERE id = ?").get(id) as UserRow | undefined) ?? null;
}

export function getUserByEmail(ctx: StoreContext, email: string): UserRow | null {
  return (ctx.db.prepare("SELECT * FROM users WHERE email = ?").get(email) as UserRow | undefined) ?? null;
}

export interface NewUser {
  email: string;
  passwordHash: string | null;
  displayName: string;
  verified: boolean;
  locale?: string;
  planCode?: string;
  referredBy?: string | null;
}

export function createUser(ctx: StoreContext, user: NewUser): UserRow {
  const id = newId("usr");
  ctx.db.prepare(`INSERT INTO users (id, email, password_hash, display_name, verified, plan_code, locale, ref_code, referred_by, created_at)
    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`).run(
    id, user.email, user.passwordHash, user.displayName, user.verified ? 1 : 0, user.planCode ?? "free",
    user.locale ?? "ru", randomBytes(6).toString("base64url").replace(/[_]/g, "-"), user.referredBy ?? null, isoNow(ctx.now()),
  );
  return getUser(ctx, id)!;
}

export function toAuthMe(user: UserRow): AuthMe {
  return {
    id: user.id,
    email: user.email,
    display_name: user.display_name,
    plan_code: user.plan_code,
    referral_credits: user.referral_credits,
    locale: user.locale as AuthMe["locale"],
    theme: user.theme as AuthMe["theme"],
    accent: user.accent as AuthMe["accent"],
    created_at: user.created_at,
  };
}

export function setPlan(ctx: StoreContext, userId: string, planCode: string): void {
  ctx.db.prepare("UPDATE users SET plan_code = ? WHERE id = ?").run(planCode, userId);
}
