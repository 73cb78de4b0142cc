// @vitest-environment node
/**
 * The agent client against the real reference agent (agent/agent.py), started the way the
 * host starts it: a fresh grant key in QUORIX_CONSENT_KEY, the handshake read from the first
 * line on standard output. The fake bridge signs grants with the same key, as the host does.
 *
 * Node's own fetch is used (no page origin), because the agent answers CORS only for the
 * desktop and service origins, not for the test page's.
 */
import { type ChildProcessByStdio, spawn } from "node:child_process";
import { createHmac, randomBytes } from "node:crypto";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import type { Readable, Writable } from "node:stream";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import {
  agentHealthy,
  bindAgentProject,
  cancelLocalRun,
  currentBinding,
  pollWriteStatus,
  resetLocalAgentClient,
  runLocalCommand,
  textToBase64,
  writeLocalFile,
  type AgentHandshake,
} from "./agent.ts";
import type { QuorixBridge } from "./desktop.ts";

const AGENT_SCRIPT = resolve(__dirname, "../../agent/agent.py");

let agent: ChildProcessByStdio<Writable, Readable, Readable>;
let handshake: AgentHandshake;
let key: Buffer;
let project: string;
/** The commands the fake host signed grants for. */
let signed: string[];
/** Whether the fake host gives grants at all. */
let hostSigns: boolean;

const b64url = (data: Buffer) => data.toString("base64url");

/** A grant as the host makes it: sorted compact claims and their HMAC-SHA-256, base64url each. */
function signGrant(args: Record<string, unknown>): string {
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
  return b64url(payload) + "." + b64url(createHmac("sha256", key).update(payload).digest());
}

function fakeHost(): QuorixBridge {
  return {
    invoke: (async (command: string, args: Record<string, unknown> = {}) => {
      if (command === "start_local_agent") return handshake;
      if (command === "sign_command_grant") {
        if (!hostSigns) throw new Error("agent secrets poisoned");
        signed.push(String(args.command));
        return signGrant(args);
      }
      throw new Error("unexpected host command " + command);
    }) as QuorixBridge["invoke"],
    listen: () => () => {},
    appVersion: async () => "0.9.36",
    checkUpdate: async () => null,
    restart: async () => {},
  };
}

beforeAll(async () => {
  key = randomBytes(32);
  const env = { ...process.env, QUORIX_CONSENT_KEY: key.toString("hex") };
  agent = spawn("python3", [AGENT_SCRIPT], { env, stdio: ["pipe", "pipe", "pipe"] });
  const firstLine = await new Promise<string>((resolveLine, reject) => {
    createInterface({ input: agent.stdout }).once("line", resolveLine);
    agent.stderr.once("data", (chunk: Buffer) => reject(new Error("agent error: " + chunk.toString())));
    agent.once("exit", (code) => reject(new Error("agent exited prematurely: " + code)));
  });
  handshake = JSON.parse(firstLine) as AgentHandshake;
  project = realpathSync(mkdtempSync(join(tmpdir(), "quorix-agent-client-")));
});

afterAll(() => {
  agent?.kill("SIGTERM");
  if (project) rmSync(project, { recursive: true, force: true });
});

beforeEach(() => {
  resetLocalAgentClient();
  signed = [];
  hostSigns = true;
  vi.stubGlobal("window", { __QUORIX__: fakeHost() });
  vi.spyOn(console, "warn").mockImplementation(() => {});
  return () => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  };
});

describe("local agent client with the reference agent", () => {
  it("checks health and binds the project folder", async () => {
    expect(await agentHealthy()).toBe(true);
    const id = await bindAgentProject(project + "/");
    expect(id).toMatch(/^local-[0-9a-f]+$/);
    expect(currentBinding()).toEqual({ id, root: project, dir: project });
  });

  it("runs a read-only command at once, without a grant", async () => {
    const answer = await runLocalCommand("echo hello", project, "run-echo");
    expect(answer).toMatchObject({ status: "completed", returncode: 0, stdout: "hello\n" });
    expect(signed).toEqual([]);
  });

  it("runs a command that needs approval through the host's grant", async () => {
    const command = "echo granted > granted.txt";
    const answer = await runLocalCommand(command, project, "run-granted");
    expect(answer).toMatchObject({ status: "completed", returncode: 0 });
    expect(signed).toEqual([command]);
    expect(readFileSync(join(project, "granted.txt"), "utf8")).toBe("granted\n");
  });

  it("without a grant returns the approval request and runs nothing", async () => {
    hostSigns = false;
    const answer = await runLocalCommand("echo no > refused.txt", project, "run-refused");
    expect(answer).toMatchObject({ requires_approval: true, command: "echo no > refused.txt" });
    expect(existsSync(join(project, "refused.txt"))).toBe(false);
  });

  it("cancels a running command by its run id", async () => {
    const running = runLocalCommand("sleep 30", project, "run-sleep");
    // The run exists on the agent only once the granted request reached it.
    let cancelled = false;
    for (let i = 0; i < 100 && !cancelled; i++) {
      cancelled = await cancelLocalRun("run-sleep");
      if (!cancelled) await new Promise((r) => setTimeout(r, 50));
    }
    expect(cancelled).toBe(true);
    expect(await running).toMatchObject({ status: "cancelled" });
  });

  it("writes into a new subfolder, appends, and reports the outcome of a write by run id", async () => {
    const file = join(project, "src", "notes.txt");
    const written = { ok: true, code: "ok", path: "src/notes.txt" };
    // "src" does not exist yet: the project folder is bound, not the file's folder.
    expect(await writeLocalFile(file, textToBase64("привет\n"), "w-1", false, project)).toEqual(written);
    expect(await writeLocalFile(file, textToBase64("мир\n"), "w-2", true)).toEqual(written);
    expect(readFileSync(file, "utf8")).toBe("привет\nмир\n");
    expect(await pollWriteStatus("w-2")).toEqual(written);
    expect(await pollWriteStatus("never-written")).toBeNull();
  });

  it("repeating a write by run id does not append twice", async () => {
    await bindAgentProject(project);
    const once = textToBase64("once\n");
    expect(await writeLocalFile("once.txt", once, "w-once", true)).toMatchObject({ ok: true });
    expect(await writeLocalFile("once.txt", once, "w-once", true)).toMatchObject({ ok: true });
    expect(readFileSync(join(project, "once.txt"), "utf8")).toBe("once\n");
  });

  it("a write outside the bound folder is refused and nothing is written", async () => {
    mkdirSync(join(project, "inner"), { recursive: true });
    await bindAgentProject(join(project, "inner"));
    const result = await writeLocalFile("../escape.txt", textToBase64("x"), "w-escape");
    expect(result).toMatchObject({ ok: false, code: "agent_rejected" });
    expect(existsSync(join(project, "escape.txt"))).toBe(false);
  });

  it("a folder that does not exist is a binding problem", async () => {
    writeFileSync(join(project, "plain-file"), "");
    const result = await writeLocalFile(join(project, "plain-file", "a.txt"), "", "w-bad");
    expect(result).toMatchObject({ ok: false, code: "binding_config" });
    expect(result.error).toMatch(/^agent rejected project dir: /);
  });
});
