import type { IncomingMessage, ServerResponse } from "node:http";

/** The desktop host's private origin. */
export const DESKTOP_ORIGIN = "quorix://localhost";

/**
 * CORS is answered only for the desktop origin and the service's own origins; any other page gets
 * no CORS headers and so cannot read answers.
 */
export class CorsPolicy {
  private readonly allowed: Set<string>;

  constructor(origins: Iterable<string>) {
    this.allowed = new Set([DESKTOP_ORIGIN, ...origins]);
  }

  allow(origin: string): void {
    this.allowed.add(origin);
  }

  isAllowed(origin: string | undefined): boolean {
    return origin !== undefined && this.allowed.has(origin);
  }

  /** Adds the headers for an allowed origin; returns true when the request is a preflight that is now answered. */
  apply(req: IncomingMessage, res: ServerResponse): boolean {
    const origin = req.headers.origin;
    res.setHeader("Vary", "Origin");
    const allowed = this.isAllowed(origin);
    if (allowed) {
      res.setHeader("Access-Control-Allow-Origin", origin!);
      res.setHeader("Access-Control-Expose-Headers", "Retry-After");
    }
    if (req.method === "OPTIONS" && req.headers["access-control-request-method"]) {
      if (allowed) {
        res.setHeader("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
        res.setHeader("Access-Control-Allow-Headers", "Content-Type, Authorization, Idempotency-Key");
        res.setHeader("Access-Control-Max-Age", "600");
      }
      res.statusCode = allowed ? 204 : 403;
      res.end();
      return true;
    }
    return false;
  }
}
