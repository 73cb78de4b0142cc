import { randomBytes } from "node:crypto";
import { sha256Hex } from "../util.ts";
import type { StoreContext } from "./store-context.ts";

export const SESSION_TTL_MS = 30 * 24 * 3600_000;

/** Opens a session: an opaque token of 32 random bytes; only its hash is stored. */
export function createSession(ctx: StoreContext, userId: string): { access_token: string; token_type: "bearer" } {
  const token = randomBytes(32).toString("base64url");
  const now = ctx.now();
  ctx.db.prepare("INSERT INTO sessions (token_hash, user_id, created_at, expires_at) VALUES (?, ?, ?, ?)").run(sha256Hex(token), userId, now, now + SESSION_TTL_MS);
  return { access_token: token, token_type: "bearer" };
}

export function userForToken(ctx: StoreContext, token: string): { id: string; email: string } | null {
  const row = ctx.db.prepare(`SELECT u.id AS id, u.email AS email, s.expires_at AS expires_at FROM sessions s
    JOIN users u ON u.id = s.user_id WHERE s.token_hash = ?`).get(sha256Hex(token)) as { id: string; email: string; expires_at: number } | undefined;
  if (!row || row.expires_at <= ctx.now()) return null;
  return { id: row.id, email: row.email };
}
