import type { DevMail } from "@quorix/protocol";
import { isoNow } from "../util.ts";
import type { StoreContext } from "./store-context.ts";

/** An e-mailed one-time code as stored: only its hash, with its expiry and wrong tries. */
export interface CodeRow {
  email: string;
  purpose: string;
  code_hash: string;
  expires_at: number;
  attempts: number;
  sent_at: number;
}

export function currentCode(ctx: StoreContext, email: string, purpose: string): CodeRow | null {
  return (ctx.db.prepare("SELECT * FROM email_codes WHERE email = ? AND purpose = ?").get(email, purpose) as CodeRow | undefined) ?? null;
}

/** Times (milliseconds) of the codes sent to an address for a purpose after `since`, oldest first. */
export function sendTimesSince(ctx: StoreContext, email: string, purpose: string, since: number): number[] {
  const rows = ctx.db.prepare("SELECT ts FROM email_sends WHERE email = ? AND purpose = ? AND ts > ? ORDER BY ts").all(email, purpose, since) as { ts: number }[];
  return rows.map((row) => row.ts);
}

/**
 * Stores a new code in place of the address's earlier one, counts the send (forgetting sends older
 * than two hours) and puts the message into the development mailbox, all at once.
 */
export function storeSentCode(ctx: StoreContext, mail: { email: string; purpose: string; codeHash: string; code: string; subject: string; sentAt: number; expiresAt: number }): void {
  const now = mail.sentAt;
  ctx.db.transaction(() => {
    ctx.db.prepare(`INSERT INTO email_codes (email, purpose, code_hash, expires_at, attempts, sent_at) VALUES (?, ?, ?, ?, 0, ?)
      ON CONFLICT (email, purpose) DO UPDATE SET code_hash = excluded.code_hash, expires_at = excluded.expires_at, attempts = 0, sent_at = excluded.sent_at`)
      .run(mail.email, mail.purpose, mail.codeHash, mail.expiresAt, now);
    ctx.db.prepare("INSERT INTO email_sends (email, purpose, ts) VALUES (?, ?, ?)").run(mail.email, mail.purpose, now);
    ctx.db.prepare("DELETE FROM email_sends WHERE ts < ?").run(now - 2 * 3600_000);
    ctx.db.prepare("INSERT INTO dev_mailbox (email, subject, purpose, code, ts) VALUES (?, ?, ?, ?, ?)").run(mail.email, mail.subject, mail.purpose, mail.code, isoNow(now));
  })();
}

export function countWrongCode(ctx: StoreContext, email: string, purpose: string): void {
  ctx.db.prepare("UPDATE email_codes SET attempts = attempts + 1 WHERE email = ? AND purpose = ?").run(email, purpose);
}

export function deleteCode(ctx: StoreContext, email: string, purpose: string): void {
  ctx.db.prepare("DELETE FROM email_codes WHERE email = ? AND purpose = ?").run(email, purpose);
}

/** Every message "sent" to an address, oldest first. */
export function devMailbox(ctx: StoreContext, email: string): DevMail[] {
  return ctx.db.prepare("SELECT email, subject, purpose, code, ts FROM dev_mailbox WHERE email = ? ORDER BY id").all(email) as DevMail[];
}
