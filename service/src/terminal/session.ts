import { existsSync } from "node:fs";
import { StringDecoder } from "node:string_decoder";
import * as pty from "node-pty";
import type { WebSocket } from "ws";
import { ReplayBuffer } from "./replay-buffer.ts";

/** Output kept for a reconnecting client. */
export const REPLAY_BYTES = 128 << 10;
/** A socket this far behind is dropped rather than letting its backlog grow without end. */
const MAX_SOCKET_BACKLOG = 8 << 20;

export interface SessionOptions {
  userId: string;
  /** Folder on disk the shell starts in. */
  fsPath: string;
  /** The folder as the interface names it, reported in "ready". */
  interfacePath: string;
  /** Which of the user's terminals on this folder (1 when the client names none). */
  tab?: number;
  home: string;
  cols: number;
  rows: number;
}

export function shellPath(): string {
  return existsSync("/bin/bash") ? "/bin/bash" : "/bin/sh";
}

export function textFrame(kind: string, data: Record<string, unknown>): string {
  return JSON.stringify({ kind, data });
}

/**
 * One shell on a pseudo-terminal for one user and folder. It outlives its sockets: output keeps
 * going into the replay buffer while nobody watches, and a new socket first gets that replay.
 */
export class TerminalSession {
  readonly userId: string;
  readonly fsPath: string;
  readonly interfacePath: string;
  readonly tab: number;
  readonly shell: string;
  readonly sockets = new Set<WebSocket>();
  readonly replay = new ReplayBuffer(REPLAY_BYTES);
  lastActive = Date.now();
  private readonly process: pty.IPty;
  private exited = false;
  private readonly exitListeners: ((code: number) => void)[] = [];

  constructor(options: SessionOptions) {
    this.userId = options.userId;
    this.fsPath = options.fsPath;
    this.interfacePath = options.interfacePath;
    this.tab = options.tab ?? 1;
    this.shell = shellPath();
    // A clean environment: nothing of the service's own (its settings or secrets) reaches the shell.
    this.process = pty.spawn(this.shell, [], {
      name: "xterm-256color",
      cols: options.cols,
      rows: options.rows,
      cwd: options.fsPath,
      env: {
        HOME: options.home, PATH: process.env.PATH ?? "/usr/local/bin:/usr/bin:/bin", TERM: "xterm-256color", COLORTERM: "truecolor",
        LANG: "C.UTF-8", SHELL: this.shell, USER: "quorix", LOGNAME: "quorix",
      },
    });
    this.process.onData((text) => this.output(Buffer.from(text, "utf8")));
    this.process.onExit(({ exitCode }) => {
      this.exited = true;
      for (const listener of this.exitListeners) listener(exitCode);
    });
  }

  get alive(): boolean {
    return !this.exited;
  }

  onExit(listener: (code: number) => void): void {
    this.exitListeners.push(listener);
  }

  /** Output of the shell, or text produced for it (an agent's command), to every socket and the replay. */
  output(data: Buffer): void {
    this.replay.push(data);
    this.lastActive = Date.now();
    for (const socket of this.sockets) {
      if (socket.readyState !== socket.OPEN) continue;
      if (socket.bufferedAmount > MAX_SOCKET_BACKLOG) {
        socket.terminate();
        continue;
      }
      socket.send(data, { binary: true });
    }
  }

  broadcast(frame: string): void {
    for (const socket of this.sockets) if (socket.readyState === socket.OPEN) socket.send(frame);
  }

  attach(socket: WebSocket): void {
    this.sockets.add(socket);
    this.lastActive = Date.now();
    const decoder = new StringDecoder("utf8");
    socket.on("message", (data, isBinary) => {
      if (this.exited) return;
      this.lastActive = Date.now();
      const buffer = Array.isArray(data) ? Buffer.concat(data) : Buffer.from(data as Buffer);
      if (isBinary) {
        const text = decoder.write(buffer);
        if (text) this.process.write(text);
        return;
      }
      let message: { kind?: unknown; cols?: unknown; rows?: unknown };
      try {
        message = JSON.parse(buffer.toString("utf8"));
      } catch {
        return; // Not JSON: ignored, as the client ignores ours.
      }
      if (message?.kind === "resize") this.resize(message.cols, message.rows);
    });
    socket.on("close", () => {
      this.sockets.delete(socket);
      this.lastActive = Date.now();
    });
  }

  resize(cols: unknown, rows: unknown): void {
    if (typeof cols !== "number" || typeof rows !== "number" || !Number.isInteger(cols) || !Number.isInteger(rows)) return;
    if (cols < 2 || cols > 1000 || rows < 1 || rows > 500 || this.exited) return;
    try {
      this.process.resize(cols, rows);
    } catch {
      // The shell ended between the check and the call.
    }
  }

  kill(): void {
    if (this.exited) return;
    try {
      this.process.kill("SIGHUP");
    } catch {
      // Already gone.
    }
  }
}
