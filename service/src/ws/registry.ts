import type { IncomingMessage } from "node:http";
import type { Duplex } from "node:stream";
import { WebSocketServer, type WebSocket } from "ws";
import type { CorsPolicy } from "../http/cors.ts";
import type { SessionUser } from "../http/router.ts";
import type { Logger } from "../log.ts";
import type { TicketStore } from "./tickets.ts";

export interface WsAccept {
  params: Record<string, string>;
  query: URLSearchParams;
  user: SessionUser;
  req: IncomingMessage;
}

/**
 * Decides on an upgrade: return a function that takes over the socket, or null to refuse with
 * 404 (unknown or foreign object).
 */
export type WsRoute = (accept: WsAccept) => ((socket: WebSocket) => void) | null;

interface Entry {
  segments: string[];
  route: WsRoute;
}

/**
 * WebSocket paths under "/ws/". Every socket needs a one-time ticket (query `ticket`); a browser
 * origin other than the allowed ones is refused. Areas add paths with `route`.
 */
export class WsRegistry {
  private readonly entries: Entry[] = [];
  private readonly server = new WebSocketServer({ noServer: true, maxPayload: 1 << 20 });
  private heartbeat: NodeJS.Timeout | null = null;
  private readonly alive = new WeakSet<WebSocket>();

  constructor(
    private readonly tickets: TicketStore,
    private readonly cors: CorsPolicy,
    private readonly userById: (id: string) => SessionUser | null,
    private readonly log: Logger,
  ) {}

  route(pattern: string, route: WsRoute): void {
    this.entries.push({ segments: pattern.split("/").filter(Boolean), route });
  }

  /** Starts the ping that drops sockets whose peer went away without closing. */
  start(): void {
    this.heartbeat = setInterval(() => {
      for (const socket of this.server.clients) {
        if (!this.alive.has(socket)) {
          socket.terminate();
          continue;
        }
        this.alive.delete(socket);
        socket.ping();
      }
    }, 30_000);
    this.heartbeat.unref();
  }

  handleUpgrade(req: IncomingMessage, socket: Duplex, head: Buffer): void {
    const refuse = (status: number, text: string): void => {
      socket.end(`HTTP/1.1 ${status} ${text}\r\nConnection: close\r\nContent-Type: application/json\r\n\r\n${JSON.stringify({ detail: text.toLowerCase().replace(/ /g, "_") })}`);
    };
    socket.on("error", () => socket.destroy());
    const url = new URL(req.url ?? "/", "http://localhost");
    const origin = req.headers.origin;
    if (origin !== undefined && !this.cors.isAllowed(origin)) return refuse(403, "Forbidden");
    const parts = url.pathname.split("/").filter(Boolean);
    let found: { route: WsRoute; params: Record<string, string> } | null = null;
    for (const entry of this.entries) {
      if (entry.segments.length !== parts.length) continue;
      const params: Record<string, string> = {};
      let ok = true;
      for (let i = 0; i < parts.length && ok; i++) {
        const want = entry.segments[i]!;
        if (want.startsWith(":")) {
          try {
            params[want.slice(1)] = decodeURIComponent(parts[i]!);
          } catch {
            ok = false;
          }
        } else ok = want === parts[i];
      }
      if (ok) {
        found = { route: entry.route, params };
        break;
      }
    }
    if (!found) return refuse(404, "Not Found");
    const ticket = url.searchParams.get("ticket") ?? "";
    const userId = ticket ? this.tickets.consume(ticket) : null;
    const user = userId ? this.userById(userId) : null;
    if (!user) return refuse(401, "Unauthorized");
    const take = found.route({ params: found.params, query: url.searchParams, user, req });
    if (!take) return refuse(404, "Not Found");
    this.server.handleUpgrade(req, socket, head, (ws) => {
      this.alive.add(ws);
      ws.on("pong", () => this.alive.add(ws));
      ws.on("error", (error) => this.log.warn(`websocket error: ${error.message}`));
      take(ws);
    });
  }

  /** Closes every socket (shutdown). */
  close(): void {
    if (this.heartbeat) clearInterval(this.heartbeat);
    for (const socket of this.server.clients) socket.close(1001, "server stopping");
    this.server.close();
  }
}
