// @vitest-environment node
/**
 * The agent client against the real reference agent (agent/agent.py), started the way the
 * host starts it (see reference-agent.testing.ts).
 *
 * Node's own fetch is used (no page origin), because the agent answers CORS only for the
 * desktop and service origins, not for the test page's.
 */
import { existsSync, mkdirSync, mkdtempSync, readFileSync, realpathSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import {
  agentHealthy,
  agentPost,
  bindAgentProject,
  cancelLocalRun,
  currentBinding,
  pollWriteStatus,
  resetLocalAgentClient,
  runLocalCommand,
  textToBase64,
  writeLocalFile,
} from "./agent.ts";
import { startReferenceAgent, type ReferenceAgent } from "./agent/reference-agent.testing.ts";

let agent: ReferenceAgent;
let project: string;

beforeAll(async () => {
  agent = await startReferenceAgent();
  project = realpathSync(mkdtempSync(join(tmpdir(), "quorix-agent-client-")));
});

afterAll(() => {
  agent?.stop();
  if (project) rmSync(project, { recursive: true, force: true });
});

beforeEach(() => {
  resetLocalAgentClient();
  agent.signed = [];
  agent.hostSigns = true;
  vi.stubGlobal("window", { __QUORIX__: agent.bridge() });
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
    expect(agent.signed).toEqual([]);
  });

  it("runs a command that needs approval through the host's grant", async () => {
    const command = "echo granted > granted.txt";
    const answer = await runLocalCommand(command, project, "run-granted");
    expect(answer).toMatchObject({ status: "completed", returncode: 0 });
    expect(agent.signed).toEqual([command]);
    expect(readFileSync(join(project, "granted.txt"), "utf8")).toBe("granted\n");
  });

  it("without a grant returns the approval request and runs nothing", async () => {
    agent.hostSigns = false;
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
    symlinkSync(project, join(project, "inner", "up"));
    // A ".." step is refused before anything is sent; a link that leads out, by the agent.
    expect(await writeLocalFile("../escape.txt", textToBase64("x"), "w-escape")).toEqual({
      ok: false,
      code: "path_refused",
      error: "path leaves the project folder: ../escape.txt",
    });
    expect(await writeLocalFile("up/escape.txt", textToBase64("x"), "w-escape-link")).toEqual({
      ok: false,
      code: "agent_rejected",
      error: "path escapes the project root",
    });
    expect(existsSync(join(project, "escape.txt"))).toBe(false);
  });

  it("a write goes to its project folder even when another folder was bound behind the page's back", async () => {
    const other = join(project, "other-project");
    mkdirSync(other, { recursive: true });
    await bindAgentProject(project);
    await agentPost("/admin/project", { project_id: "local", dir: other }, agent.handshake.admin_token);
    expect(await writeLocalFile("behind.txt", textToBase64("mine\n"), "w-behind", false, project)).toEqual({ ok: true, code: "ok", path: "behind.txt" });
    expect(readFileSync(join(project, "behind.txt"), "utf8")).toBe("mine\n");
    expect(existsSync(join(other, "behind.txt"))).toBe(false);
  });

  it("a project folder that is not a folder is a binding problem", async () => {
    writeFileSync(join(project, "plain-file"), "");
    const result = await writeLocalFile("a.txt", "", "w-bad", false, join(project, "plain-file"));
    expect(result).toMatchObject({ ok: false, code: "binding_config" });
    expect(result.error).toMatch(/^agent rejected project dir: /);
  });
});
