import { randomBytes, scrypt as scryptCb, timingSafeEqual, type ScryptOptions } from "node:crypto";
import type { AuthMe } from "@quorix/protocol";
import type { AppContext } from "../context.ts";
import { isoNow, newId, sha256Hex } from "../util.ts";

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

export const SESSION_TTL_MS = 30 * 24 * 3600_000;

// N = 2^15 with r = 8 needs just over 32 MiB, which glibc always maps afresh and gives back on free;
// a smaller block would stay cached in each worker thread's malloc arena and inflate the resident size.
const SCRYPT = { N: 32768, r: 8, p: 1, keylen: 32 };

function scrypt(password: string, salt: Buffer, keylen: number, options: ScryptOptions): Promise<Buffer> {
  return new Promise((resolve, reject) => scryptCb(password, salt, keylen, options, (error, key) => (error ? reject(error) : resolve(key))));
}

/** "scrypt$N$r$p$salt$hash" with base64url salt and hash. */
export async function hashPassword(password: string): Promise<string> {
  const salt = randomBytes(16);
  const key = await scrypt(password, salt, SCRYPT.keylen, { N: SCRYPT.N, r: SCRYPT.r, p: SCRYPT.p, maxmem: 64 << 20 });
  return ["scrypt", SCRYPT.N, SCRYPT.r, SCRYPT.p, salt.toString("base64url"), key.toString("base64url")].join("$");
}

export async function verifyPassword(password: string, stored: string | null): Promise<boolean> {
  if (!stored) return false;
  const parts = stored.split("$");
  if (parts.length !== 6 || parts[0] !== "scrypt") return false;
  const [, n, r, p, salt, hash] = parts as [string, string, string, string, string, string];
  const expected = Buffer.from(hash, "base64url");
  const key = await scrypt(password, Buffer.from(salt, "base64url"), expected.length, { N: Number(n), r: Number(r), p: Number(p), maxmem: 64 << 20 });
  return key.length === expected.length && timingSafeEqual(key, expected);
}

/** The display-name rule, after trimming and folding runs of white space. */
export function normalizeDisplayName(name: string): string {
  return name.trim().replace(/\s+/g, " ");
}
export const DISPLAY_NAME_RULE = /^[A-Za-zА-Яа-яЁё0-9 -]{2,30}$/;
export const EMAIL_RULE = /^[^\s@]{1,64}@[^\s@]+\.[^\s@]{2,}$/;
export const REF_RULE = /^[A-Za-z0-9-]{1,36}$/;

export function getUser(ctx: AppContext, id: string): UserRow | null {
  return (ctx.db.prepare("SELECT * FROM users WHERE id = ?").get(id) as UserRow | undefined) ?? null;
}

export function getUserByEmail(ctx: AppContext, email: string): UserRow | null {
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

export function createUser(ctx: AppContext, user: NewUser): UserRow {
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

/** Opens a session: an opaque token of 32 random bytes; only its hash is stored. */
export function createSession(ctx: AppContext, userId: string): { access_token: string; token_type: "bearer" } {
  const token = randomBytes(32).toString("base64url");
  const now = ctx.now();
  ctx.db.prepare("INSERT INTO sessions (token_hash, user_id, created_at, expires_at) VALUES (?, ?, ?, ?)").run(sha256Hex(token), userId, now, now + SESSION_TTL_MS);
  return { access_token: token, token_type: "bearer" };
}

export function userForToken(ctx: AppContext, token: string): { id: string; email: string } | null {
  const row = ctx.db.prepare(`SELECT u.id AS id, u.email AS email, s.expires_at AS expires_at FROM sessions s
    JOIN users u ON u.id = s.user_id WHERE s.token_hash = ?`).get(sha256Hex(token)) as { id: string; email: string; expires_at: number } | undefined;
  if (!row || row.expires_at <= ctx.now()) return null;
  return { id: row.id, email: row.email };
}
