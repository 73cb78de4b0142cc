import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import { mkdirSync } from "node:fs";
import type { AddressInfo } from "node:net";
import path from "node:path";
import { areas as defaultAreas } from "./areas/index.ts";
import type { AppContext, Area, ServiceOptions } from "./context.ts";
import { openDatabase } from "./db/connection.ts";
import { readJsonBody } from "./http/body.ts";
import { CorsPolicy } from "./http/cors.ts";
import { HttpError } from "./http/errors.ts";
import { IdempotencyStore } from "./http/idempotency.ts";
import { Reply, Router, type Req } from "./http/router.ts";
import { StaticSite } from "./http/static.ts";
import { createLogger } from "./log.ts";
import { Engine } from "./engine/engine.ts";
import { TaskStreamHub } from "./ws/task-stream.ts";
import { TicketStore } from "./ws/tickets.ts";
import { WsRegistry } from "./ws/registry.ts";

export const DEFAULT_ENGINE_TIMING = { stepDelayMs: 350, tokenDelayMs: 12, waitPollMs: 1000, localJobTimeoutMs: 30 * 60_000 };

export function defaultOptions(overrides: Partial<ServiceOptions> & { dataDir: string }): ServiceOptions {
  return {
    port: 0,
    host: "127.0.0.1",
    allowPublic: false,
    webDir: null,
    dev: false,
    seedDemo: false,
    allowOrigins: [],
    jsonBodyLimit: 1 << 20,
    quiet: false,
    clock: Date.now,
    ...overrides,
    engine: { ...DEFAULT_ENGINE_TIMING, ...overrides.engine },
  };
}

export interface RunningService {
  ctx: AppContext;
  server: Server;
  /** "http://127.0.0.1:PORT" */
  url: string;
  port: number;
  close(): Promise<void>;
}

const LOOPBACK_HOSTS = new Set(["127.0.0.1", "localhost", "::1", "[::1]"]);

export function isLoopback(host: string): boolean {
  return LOOPBACK_HOSTS.has(host) || /^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$/.test(host);
}

/**
 * Builds the service, opens its database, registers every area and starts listening. The returned
 * `close` stops accepting requests, closes sockets, stops the engine and closes the database.
 */
export async function startService(options: ServiceOptions, areas: Area[] = defaultAreas): Promise<RunningService> {
  if (!options.allowPublic && !isLoopback(options.host)) {
    throw new Error(`refusing to listen on non-loopback address ${options.host} without --public`);
  }
  const log = createLogger(options.quiet);
  const dataDir = path.resolve(options.dataDir);
  const workspaceRoot = path.join(dataDir, "workspace");
  mkdirSync(workspaceRoot, { recursive: true });
  const db = openDatabase(dataDir);
  const router = new Router(options.jsonBodyLimit);
  router.useIdempotency(new IdempotencyStore(db, options.clock));
  const cors = new CorsPolicy(options.allowOrigins);
  const tickets = new TicketStore(options.clock);
  let origin = `http://${options.host.includes(":") ? `[${options.host}]` : options.host}:${options.port}`;

  const ctx = {
    options,
    db,
    log,
    router,
    tickets,
    cors,
    streams: new TaskStreamHub(),
    workspaceRoot,
    now: options.clock,
    origin: () => origin,
    authenticate: () => null,
  } as unknown as AppContext;
  ctx.ws = new WsRegistry(tickets, cors, (id) => {
    const row = db.prepare("SELECT id, email FROM users WHERE id = ?").get(id) as { id: string; email: string } | undefined;
    return row ?? null;
  }, log);
  ctx.engine = new Engine(ctx);

  for (const area of areas) area.register(ctx);
  for (const area of areas) await area.start?.(ctx);

  const site = options.webDir ? new StaticSite(options.webDir) : null;
  const server = createServer((req, res) => {
    handle(ctx, site, req, res).catch((error) => {
      log.error("request failed", error);
      if (!res.headersSent) sendJson(res, 500, { detail: "internal_error" });
      else res.destroy();
    });
  });
  server.on("upgrade", (req, socket, head) => {
    if (!hostAllowed(ctx, req)) {
      socket.end("HTTP/1.1 421 Misdirected Request\r\nConnection: close\r\n\r\n");
      return;
    }
    try {
      ctx.ws.handleUpgrade(req, socket, head);
    } catch (error) {
      // A malformed upgrade request must never take the process down.
      log.warn(`refused websocket upgrade: ${(error as Error).message}`);
      socket.destroy();
    }
  });
  server.on("clientError", (_error, socket) => {
    if (socket.writable) socket.end("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
  });
  server.keepAliveTimeout = 10_000;
  server.requestTimeout = 60_000;

  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(options.port, options.host, () => {
      server.off("error", reject);
      resolve();
    });
  });
  const address = server.address() as AddressInfo;
  const hostForUrl = address.family === "IPv6" ? `[${address.address}]` : address.address;
  origin = `http://${hostForUrl}:${address.port}`;
  cors.allow(origin);
  if (isLoopback(address.address)) {
    cors.allow(`http://localhost:${address.port}`);
    cors.allow(`http://127.0.0.1:${address.port}`);
  }
  ctx.ws.start();
  ctx.engine.resumeAll();

  let closing: Promise<void> | null = null;
  const close = (): Promise<void> => {
    closing ??= (async () => {
      ctx.ws.close();
      await ctx.engine.stop();
      for (const area of [...areas].reverse()) await area.stop?.(ctx);
      await new Promise<void>((resolve) => {
        server.close(() => resolve());
        server.closeAllConnections();
      });
      db.close();
    })();
    return closing;
  };
  return { ctx, server, url: origin, port: address.port, close };
}

function hostAllowed(ctx: AppContext, req: IncomingMessage): boolean {
  if (ctx.options.allowPublic) return true;
  // A loopback-only service answers loopback host names only, which defeats DNS rebinding.
  const host = String(req.headers.host ?? "");
  const name = host.startsWith("[") ? host.slice(0, host.indexOf("]") + 1) : host.split(":")[0]!;
  return isLoopback(name);
}

function sendJson(res: ServerResponse, status: number, body: unknown, headers: Record<string, string> = {}): void {
  const text = JSON.stringify(body);
  res.writeHead(status, {
    ...headers,
    "Content-Type": "application/json; charset=utf-8",
    "Content-Length": String(Buffer.byteLength(text)),
    "Cache-Control": "no-store",
  });
  res.end(text);
}

function sendError(res: ServerResponse, error: HttpError): void {
  const headers: Record<string, string> = { ...error.headers };
  if (error.retryAfter !== undefined) headers["Retry-After"] = String(error.retryAfter);
  sendJson(res, error.status, { detail: error.detail }, headers);
}

async function handle(ctx: AppContext, site: StaticSite | null, req: IncomingMessage, res: ServerResponse): Promise<void> {
  res.setHeader("X-Content-Type-Options", "nosniff");
  res.setHeader("Referrer-Policy", "no-referrer");
  if (!hostAllowed(ctx, req)) return sendJson(res, 421, { detail: "invalid_host" });
  if (ctx.cors.apply(req, res)) return;
  const method = (req.method ?? "GET").toUpperCase();
  const url = new URL(req.url ?? "/", "http://localhost");
  const pathname = url.pathname;

  const isApi = pathname === "/api" || pathname.startsWith("/api/");
  const lookup = ctx.router.lookup(method, pathname);
  if (lookup.kind === "none" && !isApi) {
    if (pathname.startsWith("/ws/")) return sendJson(res, 426, { detail: "upgrade_required" });
    if (site && (method === "GET" || method === "HEAD")) return site.serve(req, res, pathname);
    return sendJson(res, 404, { detail: "not_found" });
  }
  if (lookup.kind === "none") return sendJson(res, 404, { detail: "not_found" });
  if (lookup.kind === "method_not_allowed") {
    return sendJson(res, 405, { detail: "method_not_allowed" }, { Allow: [...new Set(lookup.allow)].join(", ") });
  }
  const { route, params } = lookup.match;
  try {
    let user = null;
    const header = String(req.headers.authorization ?? "");
    const match = /^Bearer\s+(\S+)$/i.exec(header);
    if (match && route.options.auth !== "none") user = ctx.authenticate(match[1]!);
    if (route.options.auth === "required" && !user) throw new HttpError(401, "unauthorized");
    const hasBody = method === "POST" || method === "PUT" || method === "PATCH" || method === "DELETE";
    const body = hasBody ? await readJsonBody(req, route.options.bodyLimit) : {};
    const request: Req = { method, path: pathname, params, query: url.searchParams, headers: req.headers, body, user, raw: req, res };
    const result = await route.handler(request);
    if (res.headersSent || res.writableEnded) return;
    if (result instanceof Reply) {
      if (result.contentType) {
        res.writeHead(result.status, { ...result.headers, "Content-Type": result.contentType });
        res.end(method === "HEAD" ? undefined : (result.body as string | Buffer));
      } else sendJson(res, result.status, result.body ?? {}, result.headers);
      return;
    }
    sendJson(res, 200, result ?? {});
  } catch (error) {
    if (error instanceof HttpError) return sendError(res, error);
    throw error;
  }
}
