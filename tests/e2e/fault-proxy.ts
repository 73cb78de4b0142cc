/**
 * A small fault-injecting proxy for the browser tests: it stands between Chromium and the
 * reference service and, on the test's word, delays answers, answers 502 or 503 itself, resets
 * connections before or after the service acted, leaves requests unanswered, and drops or refuses
 * WebSockets. Everything else passes through unchanged.
 */
import { createServer, request, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import { connect, type Socket } from "node:net";
import type { AddressInfo } from "node:net";

/** What the proxy does with one matching request. */
export type Fault =
  | { kind: "status"; status: 502 | 503 }
  /** The connection is cut before the service sees the request. */
  | { kind: "reset-before" }
  /** The service gets and answers the request; the browser gets a cut connection instead. */
  | { kind: "reset-after" }
  /** The request is never answered (until the proxy closes). */
  | { kind: "hang" };

export interface FaultRule {
  method?: string;
  /** Matched against the path without the query. */
  path: RegExp;
  fault: Fault;
  /** How many matching requests get the fault; afterwards the rule is spent. Infinity by default. */
  times?: number;
}

export interface Seen {
  method: string;
  path: string;
  fault: Fault["kind"] | "passed";
}

export class FaultProxy {
  /** Port of the service behind the proxy; set once the service has announced it. */
  targetPort = 0;
  /** Added to every answer and WebSocket opening. */
  latencyMs = 0;
  /** While on, new WebSockets are cut at once (the service is unreachable for them). */
  refuseSockets = false;
  /** Every request in arrival order, with what the proxy did to it. */
  readonly seen: Seen[] = [];
  private rules: (FaultRule & { left: number })[] = [];
  private readonly watchers = new Set<() => void>();
  private readonly server: Server;
  private readonly tunnels = new Set<Socket>();
  private readonly held = new Set<ServerResponse>();

  private constructor() {
    this.server = createServer((req, res) => void this.handle(req, res));
    this.server.on("upgrade", (req, socket, head) => void this.tunnel(req, socket as Socket, head));
  }

  static async start(): Promise<FaultProxy> {
    const proxy = new FaultProxy();
    await new Promise<void>((resolve) => proxy.server.listen(0, "127.0.0.1", resolve));
    return proxy;
  }

  get url(): string {
    return `http://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
  }

  /** Adds a rule; the first matching rule that is not spent decides. */
  add(rule: FaultRule): void {
    this.rules.push({ ...rule, left: rule.times ?? Infinity });
  }

  /** Back to a clean line: no rules, no latency, sockets allowed; unanswered requests stay held. */
  heal(): void {
    this.rules = [];
    this.latencyMs = 0;
    this.refuseSockets = false;
  }

  /** Cuts every open WebSocket, as a network drop would. */
  dropSockets(): void {
    for (const socket of this.tunnels) socket.destroy();
    this.tunnels.clear();
  }

  /** Requests seen for a method and path ("WS" for WebSocket openings). */
  count(method: string, path: RegExp): number {
    return this.seen.filter((entry) => entry.method === method && path.test(entry.path)).length;
  }

  /** Resolves once `n` requests for a method and path were seen; fails after `timeoutMs`. */
  waitForCount(method: string, path: RegExp, n: number, timeoutMs = 30_000): Promise<void> {
    return new Promise((resolve, reject) => {
      const check = () => {
        if (this.count(method, path) < n) return;
        this.watchers.delete(check);
        clearTimeout(timer);
        resolve();
      };
      const timer = setTimeout(() => {
        this.watchers.delete(check);
        reject(new Error(`the proxy saw ${this.count(method, path)} of ${n} ${method} ${path}`));
      }, timeoutMs);
      this.watchers.add(check);
      check();
    });
  }

  private note(entry: Seen): void {
    this.seen.push(entry);
    for (const watcher of [...this.watchers]) watcher();
  }

  async close(): Promise<void> {
    this.dropSockets();
    for (const res of this.held) res.destroy();
    this.held.clear();
    await new Promise<void>((resolve) => {
      this.server.close(() => resolve());
      this.server.closeAllConnections();
    });
  }

  private match(method: string, path: string): Fault | null {
    for (const rule of this.rules) {
      if (rule.left <= 0 || (rule.method && rule.method !== method) || !rule.path.test(path)) continue;
      rule.left -= 1;
      return rule.fault;
    }
    return null;
  }

  private async handle(req: IncomingMessage, res: ServerResponse): Promise<void> {
    const method = req.method ?? "GET";
    const path = (req.url ?? "/").split("?")[0]!;
    const fault = this.match(method, path);
    this.note({ method, path, fault: fault?.kind ?? "passed" });
    const body = await readAll(req);
    if (this.latencyMs > 0) await new Promise((resolve) => setTimeout(resolve, this.latencyMs));
    if (fault?.kind === "reset-before") return void req.socket.destroy();
    if (fault?.kind === "hang") {
      this.held.add(res);
      res.on("close", () => this.held.delete(res));
      return;
    }
    if (fault?.kind === "status") {
      res.writeHead(fault.status, { "Content-Type": "text/html" });
      res.end(`<html><body>${fault.status} from the proxy</body></html>`);
      return;
    }
    const upstream = request(
      { host: "127.0.0.1", port: this.targetPort, method, path: req.url, headers: req.headers, agent: false },
      (answer) => {
        if (fault?.kind === "reset-after") {
          // The service acted and answered; the browser never learns of it.
          answer.resume();
          answer.on("end", () => req.socket.destroy());
          return;
        }
        res.writeHead(answer.statusCode ?? 502, answer.headers);
        answer.pipe(res);
      },
    );
    // The service is down (restarting): the browser sees what a gateway would say.
    upstream.on("error", () => {
      if (!res.headersSent) res.writeHead(502, { "Content-Type": "text/html" });
      res.end();
    });
    upstream.end(body);
  }

  private async tunnel(req: IncomingMessage, client: Socket, head: Buffer): Promise<void> {
    const path = (req.url ?? "/").split("?")[0]!;
    this.note({ method: "WS", path, fault: this.refuseSockets ? "reset-before" : "passed" });
    if (this.latencyMs > 0) await new Promise((resolve) => setTimeout(resolve, this.latencyMs));
    if (this.refuseSockets) return void client.destroy();
    const server = connect(this.targetPort, "127.0.0.1");
    const lines = [`${req.method} ${req.url} HTTP/1.1`];
    for (let i = 0; i < req.rawHeaders.length; i += 2) lines.push(`${req.rawHeaders[i]}: ${req.rawHeaders[i + 1]}`);
    server.write(lines.join("\r\n") + "\r\n\r\n");
    if (head.length > 0) server.write(head);
    server.pipe(client);
    client.pipe(server);
    this.tunnels.add(client);
    const end = () => {
      this.tunnels.delete(client);
      client.destroy();
      server.destroy();
    };
    client.on("close", end);
    server.on("close", end);
    client.on("error", end);
    server.on("error", end);
  }
}

function readAll(req: IncomingMessage): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    req.on("data", (chunk: Buffer) => chunks.push(chunk));
    req.on("end", () => resolve(Buffer.concat(chunks)));
    req.on("error", reject);
  });
}
