import type { WebSocket } from "ws";
import type { AppContext } from "../context.ts";
import { parseJson } from "../util.ts";
import { TerminalSession, textFrame, type SessionOptions } from "./session.ts";

/** A shell nobody has watched for this long is ended. */
export const IDLE_MS = 30 * 60_000;
/** Shells one user may keep at once; a new one ends the longest-unwatched idle one. */
export const MAX_SESSIONS_PER_USER = 4;
/** How often agents' server commands are looked for, to show them in matching terminals. */
const AGENT_POLL_MS = 400;

/** The session key: a user's terminals on one folder are told apart by their tab number. */
function sessionKey(userId: string, fsPath: string, tab: number): string {
  return `${userId}\n${fsPath}\n${tab}`;
}

/** Reads a client's tab number: 1 to `MAX_SESSIONS_PER_USER`, anything else (or none) is 1. */
export function tabOf(raw: string | null): number {
  const tab = raw !== null && /^[1-9]$/.test(raw) ? Number(raw) : 1;
  return tab <= MAX_SESSIONS_PER_USER ? tab : 1;
}

/** Every terminal session of the service, keyed by user, folder and tab. */
export class TerminalHub {
  private readonly sessions = new Map<string, TerminalSession>();
  private sweeper: NodeJS.Timeout | null = null;
  private poller: NodeJS.Timeout | null = null;
  private lastEventId = 0;

  constructor(private readonly ctx: AppContext) {}

  start(): void {
    this.lastEventId = (this.ctx.db.prepare("SELECT COALESCE(MAX(id), 0) AS id FROM task_events").get() as { id: number }).id;
    this.sweeper = setInterval(() => this.sweep(), 60_000);
    this.sweeper.unref();
    this.poller = setInterval(() => this.forwardAgentOutput(), AGENT_POLL_MS);
    this.poller.unref();
  }

  stop(): void {
    if (this.sweeper) clearInterval(this.sweeper);
    if (this.poller) clearInterval(this.poller);
    for (const session of this.sessions.values()) session.kill();
    this.sessions.clear();
  }

  /** The session for a user and folder, started when there is none; null when the user has too many busy ones. */
  open(options: SessionOptions): { session: TerminalSession; fresh: boolean } | null {
    const key = sessionKey(options.userId, options.fsPath, options.tab ?? 1);
    const existing = this.sessions.get(key);
    if (existing?.alive) return { session: existing, fresh: false };
    const mine = [...this.sessions.values()].filter((session) => session.userId === options.userId);
    if (mine.length >= MAX_SESSIONS_PER_USER) {
      const idle = mine.filter((session) => session.sockets.size === 0).sort((a, b) => a.lastActive - b.lastActive)[0];
      if (!idle) return null;
      this.end(idle);
    }
    const session = new TerminalSession(options);
    this.sessions.set(key, session);
    session.onExit((code) => {
      if (this.sessions.get(key) === session) this.sessions.delete(key);
      session.broadcast(textFrame("error", { message: `shell exited (code ${code})` }));
      for (const socket of session.sockets) socket.close(1000, "shell exited");
    });
    return { session, fresh: true };
  }

  count(): number {
    return this.sessions.size;
  }

  private end(session: TerminalSession): void {
    this.sessions.delete(sessionKey(session.userId, session.fsPath, session.tab));
    session.kill();
  }

  private sweep(): void {
    const now = Date.now();
    for (const session of [...this.sessions.values()]) {
      if (session.sockets.size === 0 && now - session.lastActive > IDLE_MS) this.end(session);
    }
  }

  /**
   * Commands the scripted agent ran on the server for a folder are shown in the terminals open on
   * that folder, as "agent_output" frames (and kept in the replay like any output).
   */
  private forwardAgentOutput(): void {
    if (this.sessions.size === 0) {
      this.lastEventId = (this.ctx.db.prepare("SELECT COALESCE(MAX(id), 0) AS id FROM task_events").get() as { id: number }).id;
      return;
    }
    const rows = this.ctx.db.prepare(`SELECT e.id AS id, e.data AS data, t.user_id AS user_id, t.project_dir AS project_dir, t.title AS title
      FROM task_events e JOIN tasks t ON t.id = e.task_id WHERE e.id > ? AND e.kind = 'command_result' ORDER BY e.id LIMIT 200`)
      .all(this.lastEventId) as { id: number; data: string; user_id: string; project_dir: string | null; title: string }[];
    for (const row of rows) {
      this.lastEventId = row.id;
      const data = parseJson<{ cmd?: unknown; executor?: unknown; exit_code?: unknown; stdout?: unknown; stderr?: unknown }>(row.data, {});
      if (data.executor !== "server") continue;
      const targets = [...this.sessions.values()].filter((session) => session.userId === row.user_id && session.interfacePath === row.project_dir);
      if (targets.length === 0) continue;
      const cmd = Array.isArray(data.cmd) ? data.cmd.join(" ") : String(data.cmd ?? "");
      const text = `$ ${cmd}\n${String(data.stdout ?? "")}${String(data.stderr ?? "")}`.replace(/\r?\n/g, "\r\n");
      const bytes = Buffer.from(text.endsWith("\r\n") ? text : `${text}\r\n`, "utf8");
      for (const session of targets) {
        session.replay.push(bytes);
        session.broadcast(textFrame("agent_output", { b64: bytes.toString("base64"), explanation: `${row.title} · exit ${String(data.exit_code ?? "?")}` }));
      }
    }
  }

  /**
   * Hands a socket to a session: "ready", then the replay of what it printed before. "ready" says
   * whether the shell was started for this socket, so a client that reconnects after the service
   * restarted (or the shell ended) can tell the person that the old shell and its state are gone.
   */
  welcome(socket: WebSocket, session: TerminalSession, fresh: boolean): void {
    const earlier = fresh ? null : session.replay.contents();
    // `folder` is where the shell really runs, the folder its prompt shows; `cwd` is the same
    // place as the interface names it.
    socket.send(textFrame("ready", { shell: session.shell.split("/").pop(), cwd: session.interfacePath, folder: session.fsPath, fresh }));
    if (earlier && earlier.length > 0) socket.send(textFrame("replay", { b64: earlier.toString("base64") }));
    session.attach(socket);
  }
}
