/**
 * The real reference agent (agent/agent.py) for integration tests, started the way the host
 * starts it: a fresh grant key in QUORIX_CONSENT_KEY, the handshake read from the first line on
 * standard output. The fake host bridge signs grants with the same key, as the host does.
 * Not imported by application code.
 */
import { type ChildProcessByStdio, spawn } from "node:child_process";
import { createHmac, randomBytes } from "node:crypto";
import { resolve } from "node:path";
import { createInterface } from "node:readline";
import type { Readable, Writable } from "node:stream";
import type { QuorixBridge } from "../desktop.ts";
import type { AgentHandshake } from "./client.ts";

const AGENT_SCRIPT = resolve(__dirname, "../../../agent/agent.py");

export interface ReferenceAgent {
  handshake: AgentHandshake;
  /** The commands the fake host signed grants for, in order. */
  signed: string[];
  /** Whether the fake host gives grants at all; when false it fails as a refused dialog does. */
  hostSigns: boolean;
  /** A page bridge that starts this agent and signs its grants. */
  bridge(): QuorixBridge;
  stop(): void;
}

/** Starts the agent; resolves once it has printed its handshake. */
export async function startReferenceAgent(): Promise<ReferenceAgent> {
  const key = randomBytes(32);
  const env = { ...process.env, QUORIX_CONSENT_KEY: key.toString("hex") };
  const child: ChildProcessByStdio<Writable, Readable, Readable> = spawn("python3", [AGENT_SCRIPT], { env, stdio: ["pipe", "pipe", "pipe"] });
  const firstLine = await new Promise<string>((resolveLine, reject) => {
    createInterface({ input: child.stdout }).once("line", resolveLine);
    child.stderr.once("data", (chunk: Buffer) => reject(new Error("agent error: " + chunk.toString())));
    child.once("exit", (code) => reject(new Error("agent exited prematurely: " + code)));
  });
  // The agent logs every request on standard error; a pipe nobody reads would stall it.
  child.stderr.resume();
  const handshake = JSON.parse(firstLine) as AgentHandshake;

  /** A grant as the host makes it: sorted compact claims and their HMAC-SHA-256, base64url each. */
  const sign = (args: Record<string, unknown>): string => {
    const claims = {
      command: args.command,
      cwd: typeof args.cwd === "string" ? args.cwd : "",
      exp: Math.floor(Date.now() / 1000) + 45,
      instance: handshake.instance,
      nonce: randomBytes(16).toString("hex"),
      project: args.project,
      run_id: args.runId,
    };
    const payload = Buffer.from(JSON.stringify(claims), "utf8");
    return payload.toString("base64url") + "." + createHmac("sha256", key).update(payload).digest().toString("base64url");
  };

  const agent: ReferenceAgent = {
    handshake,
    signed: [],
    hostSigns: true,
    bridge: () => ({
      invoke: (async (command: string, args: Record<string, unknown> = {}) => {
        if (command === "start_local_agent") return handshake;
        if (command === "sign_command_grant") {
          if (!agent.hostSigns) throw new Error("command not approved");
          agent.signed.push(String(args.command));
          return sign(args);
        }
        throw new Error("unexpected host command " + command);
      }) as QuorixBridge["invoke"],
      listen: () => () => {},
      appVersion: async () => "0.9.36",
      checkUpdate: async () => null,
      restart: async () => {},
    }),
    stop: () => {
      child.kill("SIGTERM");
    },
  };
  return agent;
}
