import { createHash } from "node:crypto";
import type { Db } from "../db/connection.ts";
import { HttpError } from "./errors.ts";
import { Reply, type Handler, type Req } from "./router.ts";

/** How long a first answer is kept for repeats of its key. */
export const IDEMPOTENCY_KEY_LIFETIME_MS = 24 * 60 * 60_000;

const KEY_PATTERN = /^[\x21-\x7e]{1,200}$/;

interface StoredAnswer {
  fingerprint: string;
  status: number;
  body: unknown;
  headers: Record<string, string>;
}

interface StoredRow {
  fingerprint: string;
  status: number;
  body: string;
  headers: string;
}

/**
 * The first answers of creating requests, per account and `Idempotency-Key`. A client whose
 * connection broke after the service acted cannot know whether its request took effect; sending it
 * again with the same key gets the first answer back instead of a second task, message or file.
 */
export class IdempotencyStore {
  /** Requests under way per account and key, so a repeat that overtakes its first waits for it. */
  private readonly inFlight = new Map<string, Promise<void>>();

  constructor(
    private readonly db: Db,
    private readonly now: () => number,
  ) {}

  find(userId: string, key: string): StoredAnswer | null {
    const row = this.db
      .prepare("SELECT fingerprint, status, body, headers FROM idempotency_keys WHERE user_id = ? AND key = ? AND created_at > ?")
      .get(userId, key, this.now() - IDEMPOTENCY_KEY_LIFETIME_MS) as StoredRow | undefined;
    if (!row) return null;
    return { fingerprint: row.fingerprint, status: row.status, body: JSON.parse(row.body), headers: JSON.parse(row.headers) };
  }

  save(userId: string, key: string, answer: StoredAnswer): void {
    const now = this.now();
    this.db.transaction(() => {
      // Expired keys go on every save; the index on created_at keeps this a short range delete.
      this.db.prepare("DELETE FROM idempotency_keys WHERE created_at <= ?").run(now - IDEMPOTENCY_KEY_LIFETIME_MS);
      this.db
        .prepare("INSERT OR REPLACE INTO idempotency_keys (user_id, key, fingerprint, status, body, headers, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)")
        .run(userId, key, answer.fingerprint, answer.status, JSON.stringify(answer.body ?? {}), JSON.stringify(answer.headers), now);
    })();
  }

  /**
   * Runs `handler` once per account and key: a repeat with the same request gets the stored first
   * answer, a repeat with a different request is refused, and a request without a key or without
   * a signed-in account runs as it is. Only successful JSON answers are kept: a refused request
   * created nothing, so running its repeat again is what the client wants.
   */
  async run(req: Req, handler: Handler): Promise<unknown> {
    const header = req.headers["idempotency-key"];
    if (header === undefined || !req.user) return handler(req);
    const key = Array.isArray(header) ? header[0]! : header;
    if (!KEY_PATTERN.test(key)) throw new HttpError(400, "invalid_idempotency_key");
    const userId = req.user.id;
    const slot = `${userId}\n${key}`;
    for (let waiting = this.inFlight.get(slot); waiting; waiting = this.inFlight.get(slot)) await waiting;

    const fingerprint = fingerprintOf(req);
    const stored = this.find(userId, key);
    if (stored) {
      if (stored.fingerprint !== fingerprint) throw new HttpError(422, "idempotency_key_reused");
      return new Reply(stored.status, stored.body, { ...stored.headers, "Idempotent-Replayed": "true" });
    }

    let finish!: () => void;
    this.inFlight.set(slot, new Promise<void>((resolve) => (finish = resolve)));
    try {
      const result = await handler(req);
      if (req.res.headersSent || req.res.writableEnded) return result;
      if (result instanceof Reply) {
        if (!result.contentType && result.status >= 200 && result.status < 300) {
          this.save(userId, key, { fingerprint, status: result.status, body: result.body, headers: result.headers });
        }
      } else {
        this.save(userId, key, { fingerprint, status: 200, body: result ?? {}, headers: {} });
      }
      return result;
    } finally {
      this.inFlight.delete(slot);
      finish();
    }
  }
}

/** The request a key was first used for: its method, path and body. */
function fingerprintOf(req: Req): string {
  return createHash("sha256").update(`${req.method} ${req.path}\n${JSON.stringify(req.body)}`).digest("hex");
}
