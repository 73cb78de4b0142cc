/**
 * Jobs per minute through the whole local-job loop: the reference service queues `true`
 * commands for a local task, the page's job runner (the same module the desktop workspace runs)
 * takes them every 5 s, runs each on the real reference agent and posts its result back.
 * The figure is limited by the 5-second tick, so it shows how many queued jobs one tick takes.
 * Prints figures; asserts nothing.
 *
 *   npx tsx bench/local_jobs_throughput.ts [--jobs 120]
 */
import { spawn, type ChildProcess } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import type { LocalJob, LocalJobResult } from "@quorix/protocol";

const ROOT = resolve(import.meta.dirname, "..");
const JOBS = Number(process.argv[process.argv.indexOf("--jobs") + 1]) || 120;

function firstLine(child: ChildProcess): Promise<string> {
  return new Promise((done, fail) => {
    const lines = createInterface({ input: child.stdout! });
    lines.once("line", (line) => done(line));
    child.once("exit", (code) => fail(new Error("exited early with " + code)));
  });
}

async function main(): Promise<void> {
  const data = mkdtempSync(join(tmpdir(), "quorix-jobs-bench-"));
  const folder = mkdtempSync(join(tmpdir(), "quorix-jobs-project-"));
  const service = spawn(join(ROOT, "node_modules/.bin/tsx"), ["service/src/main.ts", "--port", "0", "--dev", "--fast", "--quiet", "--data", data], { cwd: ROOT, stdio: ["ignore", "pipe", "inherit"] });
  const agent = spawn("python3", [join(ROOT, "agent/agent.py")], { cwd: ROOT, env: { ...process.env, QUORIX_CONSENT_KEY: randomBytes(32).toString("hex") }, stdio: ["pipe", "pipe", "inherit"] });
  try {
    const url = (await firstLine(service)).split(/\s+/).find((word) => word.startsWith("http"))!.replace(/\/$/, "");
    const handshake = JSON.parse(await firstLine(agent)) as { port: number; token: string; admin_token: string };
    const agentUrl = "http://127.0.0.1:" + handshake.port;
    const call = async (method: string, path: string, body?: unknown, token?: string) => {
      const answer = await fetch(url + path, { method, headers: { "Content-Type": "application/json", ...(token ? { Authorization: "Bearer " + token } : {}) }, body: body === undefined ? undefined : JSON.stringify(body) });
      if (!answer.ok) throw new Error(method + " " + path + ": " + answer.status + " " + (await answer.text()));
      return answer.json() as Promise<any>;
    };
    const agentCall = async (path: string, body: unknown, admin = false) => {
      const answer = await fetch(agentUrl + path, { method: "POST", headers: { "Content-Type": "application/json", "X-Agent-Token": handshake.token, ...(admin ? { "X-Agent-Admin": handshake.admin_token } : {}) }, body: JSON.stringify(body) });
      return answer.json() as Promise<any>;
    };

    await call("POST", "/api/auth/code/request", { email: "bench@example.com", locale: "en" });
    const mail = (await (await fetch(url + "/dev/mailbox?email=bench@example.com")).json()) as Array<{ code: string; purpose: string }>;
    const code = mail.filter((m) => m.purpose === "login").at(-1)!.code;
    const token = (await call("POST", "/api/auth/code/verify", { email: "bench@example.com", code })).access_token as string;
    await agentCall("/admin/project", { project_id: "bench", dir: folder }, true);
    const task = await call("POST", "/api/tasks", { title: "Bench", prompt: "Bench #sleep=3600 #steps=1", project_dir: folder, execution: "local", execution_os: "linux", auto_exec: true }, token);
    const queued = new Set((await call("POST", "/dev/local-jobs", { task_id: task.id, count: JOBS, cmd: ["true"] })).job_ids as string[]);

    (globalThis as Record<string, unknown>).__SERVICE_ORIGIN__ = url;
    const { LocalJobRunner } = await import("../web/app/workspace/local-jobs/runner.ts");
    const { commandToString } = await import("../web/lib/agent/command-line.ts");
    const { textToBase64 } = await import("../web/lib/agent/text.ts");
    let finished = 0;
    const runner = new LocalJobRunner(
      {
        listLocalJobs: async (id) => (await call("GET", "/api/local/jobs?task_id=" + id, undefined, token)) as LocalJob[],
        acceptLocalJob: (id) => call("POST", "/api/local/jobs/" + id + "/accept", {}, token),
        cancelLocalJob: (id) => call("POST", "/api/local/jobs/" + id + "/cancel", {}, token),
        postJobResult: async (id, result: LocalJobResult) => {
          await call("POST", "/api/local/jobs/" + id + "/result", result, token);
          if (queued.has(id)) finished += 1;
        },
        cancelLocalRun: async () => true,
        agentHealthy: async () => (await fetch(agentUrl + "/health", { headers: { "X-Agent-Token": handshake.token } })).ok,
        runLocalCommand: (line, _dir, runId) => agentCall("/execute", { command: line, run_id: runId }),
        writeLocalFile: async () => ({ ok: false, code: "agent_rejected", error: "not used" }),
        commandToString,
        textToBase64,
        isAgentUnavailable: () => false,
        now: () => Date.now(),
      },
      { currentTaskId: () => task.id, localDir: () => folder, os: () => "linux", notice: () => undefined },
    );
    // The task's own scripted jobs run too; only the queued `true` commands are counted.
    const started = performance.now();
    runner.start();
    const deadline = started + 15 * 60_000;
    while (finished < JOBS && performance.now() < deadline) await new Promise((r) => setTimeout(r, 200));
    runner.stop();
    const minutes = (performance.now() - started) / 60_000;
    console.log(`local jobs: ${finished} queued \`true\` commands run and posted in ${(minutes * 60).toFixed(1)} s → ${(finished / minutes).toFixed(0)} jobs per minute (target ≥ 60; one tick every 5 s)`);
  } finally {
    service.kill();
    agent.stdin?.end();
    agent.kill();
    rmSync(data, { recursive: true, force: true });
    rmSync(folder, { recursive: true, force: true });
  }
}

main().then(() => process.exit(0), (error) => {
  console.error(error);
  process.exit(1);
});
