import { randomBytes, randomInt } from "node:crypto";
import QRCode from "qrcode";
import type { AuthMe, DevicePollAnswer, DeviceStartAnswer, RegisterAnswer } from "@quorix/protocol";
import type { AppContext, Area } from "../context.ts";
import { conflict, forbidden, gone, HttpError, invalid, notFound, tooMany, unauthorized } from "../http/errors.ts";
import { Reply, type Req } from "../http/router.ts";
import { optEnum, optString, reqString, type Body } from "../http/validate.ts";
import { sha256Hex } from "../util.ts";
import { DISPLAY_NAME_RULE, EMAIL_RULE, hashPassword, normalizeDisplayName, REF_RULE, verifyPassword } from "../accounts/credentials.ts";
import { createSession, userForToken } from "../store/sessions.ts";
import { createUser, getUser, getUserByEmail, toAuthMe, type UserRow } from "../store/users.ts";
import { checkSendRules, consumeCode, mailAvailable, sendCode } from "./mail.ts";

const LOCALES = ["ru", "en"] as const;
const THEMES = ["dark", "light", "system"] as const;
const ACCENTS = ["sky", "indigo", "green", "amber", "rose"] as const;

export const DEVICE_INTERVAL_S = 5;
export const DEVICE_TTL_S = 600;
export const MAX_OPEN_DEVICE_GRANTS = 1000;
const USER_CODE_ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
const LOGIN_FAILURE_WINDOW_MS = 15 * 60_000;
const MAX_LOGIN_FAILURES = 10;

function readEmail(body: Body): string {
  const email = reqString(body, "email", { max: 254 }).toLowerCase();
  if (!EMAIL_RULE.test(email)) throw invalid("email", "must be a valid e-mail address");
  return email;
}

function readDisplayName(value: unknown): string {
  if (typeof value !== "string") throw invalid("display_name", value === undefined || value === null ? "required" : "must be a string");
  const name = normalizeDisplayName(value);
  if (!DISPLAY_NAME_RULE.test(name)) {
    throw invalid("display_name", "must be 2 to 30 Latin or Cyrillic letters, digits, blanks or hyphens");
  }
  return name;
}

function requireMail(ctx: AppContext): void {
  if (!mailAvailable(ctx)) throw new HttpError(503, "mail_unavailable");
}

function me(ctx: AppContext, req: Req): UserRow {
  const user = getUser(ctx, req.user!.id);
  if (!user) throw unauthorized();
  return user;
}

function normalizeUserCode(code: string): string {
  const compact = code.toUpperCase().replace(/[^A-Z0-9]/g, "");
  return compact.length === 8 ? `${compact.slice(0, 4)}-${compact.slice(4)}` : code.toUpperCase();
}

interface DeviceRow {
  device_code_hash: string;
  user_code: string;
  status: string;
  user_id: string | null;
  interval_s: number;
  created_at: number;
  expires_at: number;
  last_poll_at: number | null;
}

function deviceByUserCode(ctx: AppContext, userCode: string): DeviceRow | null {
  return (ctx.db.prepare("SELECT * FROM device_grants WHERE user_code = ?").get(normalizeUserCode(userCode)) as DeviceRow | undefined) ?? null;
}

export const authArea: Area = {
  name: "auth",
  register(ctx) {
    const { api } = ctx.router;
    ctx.authenticate = (token) => userForToken(ctx, token);

    api.post("/auth/register", async (req): Promise<RegisterAnswer> => {
      const email = readEmail(req.body);
      const password = reqString(req.body, "password", { trim: false, min: 8, max: 200 });
      const displayName = readDisplayName(req.body.display_name);
      const locale = optEnum(req.body, "locale", LOCALES) ?? "ru";
      const ref = optString(req.body, "ref", { max: 36 });
      if (ref && !REF_RULE.test(ref)) throw invalid("ref", "must be 1 to 36 letters, digits or hyphens");
      const passwordHash = await hashPassword(password);
      let user = getUserByEmail(ctx, email);
      if (user?.verified) throw conflict("email_taken");
      // A registration still waiting for its code keeps what it was made with: whoever registers
      // the address again does not choose the password the owner then confirms.
      if (!user) {
        const referrer = ref ? (ctx.db.prepare("SELECT id FROM users WHERE ref_code = ?").get(ref) as { id: string } | undefined) : undefined;
        user = createUser(ctx, { email, passwordHash, displayName, verified: false, locale, referredBy: referrer?.id ?? null });
      }
      if (!mailAvailable(ctx)) return { email_sent: false };
      try {
        checkSendRules(ctx, email, "register");
      } catch {
        // A code sent moments ago is still good; registering again does not send another.
        return { email_sent: true };
      }
      return { email_sent: sendCode(ctx, email, "register", locale) };
    }, { auth: "none" });

    api.post("/auth/verify", (req) => {
      const email = readEmail(req.body);
      const code = reqString(req.body, "code", { max: 32 });
      const user = getUserByEmail(ctx, email);
      if (!user) throw new HttpError(400, "code_invalid");
      if (user.verified) return { ok: true };
      consumeCode(ctx, email, "register", code);
      ctx.db.prepare("UPDATE users SET verified = 1 WHERE id = ?").run(user.id);
      return { ok: true };
    }, { auth: "none" });

    api.post("/auth/resend", (req) => {
      const email = readEmail({ email: req.query.get("email") ?? req.body.email });
      requireMail(ctx);
      const user = getUserByEmail(ctx, email);
      if (user?.verified) throw conflict("already_verified");
      checkSendRules(ctx, email, "register");
      // An unknown address is answered like a known one so that accounts cannot be probed.
      if (user) sendCode(ctx, email, "register", user.locale);
      return { ok: true };
    }, { auth: "none" });

    api.post("/auth/login", async (req) => {
      const email = readEmail(req.body);
      const password = reqString(req.body, "password", { trim: false, max: 200 });
      const now = ctx.now();
      const failures = ctx.db.prepare("SELECT rowid AS id, ts FROM login_failures WHERE email = ? AND ts > ? ORDER BY ts").all(email, now - LOGIN_FAILURE_WINDOW_MS) as { id: number; ts: number }[];
      if (failures.length >= MAX_LOGIN_FAILURES) throw tooMany("rate_limited", (failures[0]!.ts + LOGIN_FAILURE_WINDOW_MS - now) / 1000);
      // The attempt counts as failed until the hash says otherwise: counted only after the slow
      // hash, any number of parallel guesses would all pass the check above.
      const attempt = ctx.db.prepare("INSERT INTO login_failures (email, ts) VALUES (?, ?)").run(email, now).lastInsertRowid;
      const user = getUserByEmail(ctx, email);
      const ok = await verifyPassword(password, user?.password_hash ?? null);
      if (!user || !ok) throw unauthorized("invalid_credentials");
      ctx.db.prepare("DELETE FROM login_failures WHERE rowid = ?").run(attempt);
      if (!user.verified) throw forbidden("email_not_verified");
      ctx.db.prepare("DELETE FROM login_failures WHERE email = ?").run(email);
      return createSession(ctx, user.id);
    }, { auth: "none" });

    const requestCode = (req: Req) => {
      const email = readEmail(req.body);
      const locale = optEnum(req.body, "locale", LOCALES) ?? getUserByEmail(ctx, email)?.locale ?? "ru";
      requireMail(ctx);
      checkSendRules(ctx, email, "login");
      sendCode(ctx, email, "login", locale);
      return { ok: true };
    };
    api.post("/auth/code/request", requestCode, { auth: "none" });
    api.post("/auth/resend-code", requestCode, { auth: "none" });

    api.post("/auth/code/verify", (req) => {
      const email = readEmail(req.body);
      const code = reqString(req.body, "code", { max: 32 });
      consumeCode(ctx, email, "login", code);
      let user = getUserByEmail(ctx, email);
      // A code sign-in proves the address: an unknown address gets an account, an unconfirmed one is confirmed.
      if (!user) {
        const local = email.split("@")[0]!.replace(/[^A-Za-z0-9 -]/g, " ").trim().slice(0, 30);
        const name = DISPLAY_NAME_RULE.test(normalizeDisplayName(local)) ? normalizeDisplayName(local) : "";
        user = createUser(ctx, { email, passwordHash: null, displayName: name, verified: true });
      } else if (!user.verified) {
        ctx.db.prepare("UPDATE users SET verified = 1 WHERE id = ?").run(user.id);
      }
      return createSession(ctx, user.id);
    }, { auth: "none" });

    api.post("/auth/device/start", (): DeviceStartAnswer => {
      const now = ctx.now();
      ctx.db.prepare("DELETE FROM device_grants WHERE expires_at < ?").run(now - 3600_000);
      // Anyone may start a grant, so open ones are capped to keep the table from being flooded.
      const open = (ctx.db.prepare("SELECT COUNT(*) AS n FROM device_grants WHERE status = 'pending' AND expires_at > ?").get(now) as { n: number }).n;
      if (open >= MAX_OPEN_DEVICE_GRANTS) throw tooMany("rate_limited", 60);
      const deviceCode = randomBytes(32).toString("base64url");
      let userCode = "";
      for (let attempt = 0; attempt < 10; attempt++) {
        let raw = "";
        for (let i = 0; i < 8; i++) raw += USER_CODE_ALPHABET[randomInt(USER_CODE_ALPHABET.length)];
        userCode = `${raw.slice(0, 4)}-${raw.slice(4)}`;
        if (!deviceByUserCode(ctx, userCode)) break;
      }
      ctx.db.prepare(`INSERT INTO device_grants (device_code_hash, user_code, status, user_id, interval_s, created_at, expires_at)
        VALUES (?, ?, 'pending', NULL, ?, ?, ?)`).run(sha256Hex(deviceCode), userCode, DEVICE_INTERVAL_S, now, now + DEVICE_TTL_S * 1000);
      return {
        device_code: deviceCode,
        user_code: userCode,
        verify_url: `${ctx.origin()}/auth/device?uc=${encodeURIComponent(userCode)}`,
        interval: DEVICE_INTERVAL_S,
        expires_in: DEVICE_TTL_S,
      };
    }, { auth: "none" });

    api.post("/auth/device/poll", (req): DevicePollAnswer => {
      const deviceCode = reqString(req.body, "device_code", { max: 200 });
      const now = ctx.now();
      const row = ctx.db.prepare("SELECT * FROM device_grants WHERE device_code_hash = ?").get(sha256Hex(deviceCode)) as DeviceRow | undefined;
      if (!row || row.expires_at <= now || row.status === "consumed") throw new HttpError(400, "device_code_expired");
      // Polls closer together than the interval (less a little timer slack) are slowed down.
      const minGap = row.interval_s * 1000 - 1500;
      if (row.last_poll_at !== null && now - row.last_poll_at < minGap) {
        throw tooMany("rate_limited", (row.last_poll_at + row.interval_s * 1000 - now) / 1000);
      }
      ctx.db.prepare("UPDATE device_grants SET last_poll_at = ? WHERE device_code_hash = ?").run(now, row.device_code_hash);
      if (row.status === "denied") {
        ctx.db.prepare("DELETE FROM device_grants WHERE device_code_hash = ?").run(row.device_code_hash);
        return { status: "denied" };
      }
      if (row.status === "authorized" && row.user_id) {
        ctx.db.prepare("UPDATE device_grants SET status = 'consumed' WHERE device_code_hash = ?").run(row.device_code_hash);
        return { status: "authorized", ...createSession(ctx, row.user_id) };
      }
      return { status: "pending" };
    }, { auth: "none" });

    api.post("/auth/device/:user_code/approve", (req) => {
      const decision = req.query.get("decision") ?? (typeof req.body.decision === "string" ? req.body.decision : null);
      if (decision !== "authorize" && decision !== "deny") throw invalid("decision", "must be one of authorize, deny");
      const row = deviceByUserCode(ctx, req.params.user_code!);
      if (!row) throw notFound("device_code_expired");
      if (row.expires_at <= ctx.now()) throw gone("device_code_expired");
      if (row.status !== "pending") throw conflict("already_decided");
      const status = decision === "authorize" ? "authorized" : "denied";
      ctx.db.prepare("UPDATE device_grants SET status = ?, user_id = ? WHERE device_code_hash = ?").run(status, req.user!.id, row.device_code_hash);
      return { ok: true, status };
    });

    api.get("/auth/device/:user_code/qr.svg", async (req) => {
      const row = deviceByUserCode(ctx, req.params.user_code!);
      if (!row || row.expires_at <= ctx.now() || row.status !== "pending") throw notFound("device_code_expired");
      const url = `${ctx.origin()}/auth/device?uc=${encodeURIComponent(row.user_code)}`;
      const svg = await QRCode.toString(url, { type: "svg", errorCorrectionLevel: "M", margin: 1 });
      return new Reply(200, svg, { "Cache-Control": "no-store" }, "image/svg+xml");
    }, { auth: "none" });

    api.get("/auth/me", (req): AuthMe => toAuthMe(me(ctx, req)));

    api.patch("/auth/me", (req): AuthMe => {
      const user = me(ctx, req);
      const changes: Record<string, string> = {};
      if (req.body.display_name !== undefined) changes.display_name = readDisplayName(req.body.display_name);
      const locale = optEnum(req.body, "locale", LOCALES);
      const theme = optEnum(req.body, "theme", THEMES);
      const accent = optEnum(req.body, "accent", ACCENTS);
      if (locale) changes.locale = locale;
      if (theme) changes.theme = theme;
      if (accent) changes.accent = accent;
      if (req.body.email !== undefined && req.body.email !== user.email) throw invalid("email", "cannot be changed");
      const keys = Object.keys(changes);
      if (keys.length > 0) {
        ctx.db.prepare(`UPDATE users SET ${keys.map((key) => `${key} = @${key}`).join(", ")} WHERE id = @id`).run({ ...changes, id: user.id });
      }
      return toAuthMe(getUser(ctx, user.id)!);
    });

    api.post("/auth/ws-ticket", (req) => ctx.tickets.issue(req.user!.id));

    api.post("/auth/logout", (req) => {
      const token = /^Bearer\s+(\S+)$/i.exec(String(req.headers.authorization ?? ""))![1]!;
      ctx.db.prepare("DELETE FROM sessions WHERE token_hash = ?").run(sha256Hex(token));
      return { ok: true };
    });
  },
  start(ctx) {
    ctx.db.prepare("DELETE FROM sessions WHERE expires_at < ?").run(ctx.now());
  },
};
