import type { IncomingHttpHeaders, IncomingMessage, ServerResponse } from "node:http";
import type { Body } from "./validate.ts";

/** How a route treats the session: "required" answers 401 without a valid bearer token. */
export type AuthMode = "required" | "optional" | "none";

export interface RouteOptions {
  auth?: AuthMode;
  /** Largest accepted body in bytes (default: the server's JSON limit). */
  bodyLimit?: number;
}

/** The signed-in user as routes see it; the auth area fills it in. */
export interface SessionUser {
  id: string;
  email: string;
}

export interface Req {
  method: string;
  /** Path without the query, percent-decoding left to the params. */
  path: string;
  params: Record<string, string>;
  query: URLSearchParams;
  headers: IncomingHttpHeaders;
  /** Parsed JSON object body ({} when the request had none). */
  body: Body;
  /** Present on routes with auth "required"; may be present with "optional". */
  user: SessionUser | null;
  raw: IncomingMessage;
  res: ServerResponse;
}

/** Anything other than a Reply is sent as JSON with status 200. */
export class Reply {
  constructor(
    readonly status: number,
    readonly body: unknown,
    readonly headers: Record<string, string> = {},
    /** Set for non-JSON answers; the body must then be a string or Buffer. */
    readonly contentType?: string,
  ) {}
}

export type Handler = (req: Req) => unknown;

interface Route {
  method: string;
  segments: string[];
  handler: Handler;
  options: Required<RouteOptions>;
}

export interface Match {
  route: { handler: Handler; options: Required<RouteOptions> };
  params: Record<string, string>;
}

export type RouteLookup = { kind: "match"; match: Match } | { kind: "method_not_allowed"; allow: string[] } | { kind: "none" };

/**
 * Runs a POST handler at most once per client key (see idempotency.ts); the router knows only
 * this much of it, so the store can build on the router's request and reply types.
 */
export interface PostOnce {
  run(req: Req, handler: Handler): Promise<unknown>;
}

/**
 * A small path router: patterns are absolute paths whose ":name" segments capture one decoded path
 * segment. Areas register their routes through `api` (prefixed with "/api") or `add` (absolute).
 */
export class Router {
  private readonly routes: Route[] = [];
  private idempotency: PostOnce | null = null;

  constructor(private readonly defaultBodyLimit: number) {}

  /**
   * Makes every POST honour `Idempotency-Key`: POST is how clients create things here (tasks,
   * chat messages, decisions, uploads), and a client that lost the answer may send it again.
   */
  useIdempotency(store: PostOnce): void {
    this.idempotency = store;
  }

  add(method: string, pattern: string, handler: Handler, options: RouteOptions = {}): void {
    const verb = method.toUpperCase();
    this.routes.push({
      method: verb,
      segments: splitPath(pattern),
      handler: verb === "POST" ? (req) => (this.idempotency ? this.idempotency.run(req, handler) : handler(req)) : handler,
      options: { auth: options.auth ?? "required", bodyLimit: options.bodyLimit ?? this.defaultBodyLimit },
    });
  }

  /** Shortcuts for routes under the REST base "/api". */
  readonly api = {
    get: (path: string, handler: Handler, options?: RouteOptions) => this.add("GET", `/api${path}`, handler, options),
    post: (path: string, handler: Handler, options?: RouteOptions) => this.add("POST", `/api${path}`, handler, options),
    put: (path: string, handler: Handler, options?: RouteOptions) => this.add("PUT", `/api${path}`, handler, options),
    patch: (path: string, handler: Handler, options?: RouteOptions) => this.add("PATCH", `/api${path}`, handler, options),
    del: (path: string, handler: Handler, options?: RouteOptions) => this.add("DELETE", `/api${path}`, handler, options),
  };

  lookup(method: string, path: string): RouteLookup {
    const parts = splitPath(path);
    const allow: string[] = [];
    for (const route of this.routes) {
      const params = matchSegments(route.segments, parts);
      if (!params) continue;
      if (route.method === method || (method === "HEAD" && route.method === "GET")) {
        return { kind: "match", match: { route, params } };
      }
      allow.push(route.method);
    }
    return allow.length > 0 ? { kind: "method_not_allowed", allow } : { kind: "none" };
  }
}

function splitPath(path: string): string[] {
  return path.split("/").filter((part) => part.length > 0);
}

function matchSegments(pattern: string[], parts: string[]): Record<string, string> | null {
  if (pattern.length !== parts.length) return null;
  const params: Record<string, string> = {};
  for (let i = 0; i < pattern.length; i++) {
    const want = pattern[i]!;
    const got = parts[i]!;
    if (want.startsWith(":")) {
      let decoded: string;
      try {
        decoded = decodeURIComponent(got);
      } catch {
        return null;
      }
      params[want.slice(1)] = decoded;
    } else if (want !== got) {
      return null;
    }
  }
  return params;
}
