/**
 * Benchmark of the reference service's workspace tools. Prints figures; nothing is asserted.
 *
 * - architecture snapshot of a 20 000-file project folder (GET /projects/{id}/architecture?refresh=true):
 *   time per build and the service's memory; target under 1 s;
 * - knowledge index of 2 000 text files (POST /projects/knowledge/index): time; then the latency
 *   of POST /projects/knowledge/ask; target under 50 ms;
 * - terminal echo: one typed character to its echo over /ws/terminal; target under 10 ms.
 *
 *   npx tsx bench/service_workspace_tools.ts [--files 20000] [--kb-files 2000] [--asks 100] [--echoes 200]
 *
 * The service runs as its own process on 127.0.0.1 (port 0) with a temporary data folder, which
 * is removed at the end.
 */
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { WebSocket } from "ws";
import { option } from "./bench-options.ts";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");

const FILES = option("files", 20_000);
const KB_FILES = option("kb-files", 2_000);
const ASKS = option("asks", 100);
const ECHOES = option("echoes", 200);

function memoryOf(pid: number): { rssMb: number; peakMb: number } {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const kb = (key: string): number => Number(new RegExp(`^${key}:\\s+(\\d+)`, "m").exec(status)?.[1] ?? "0");
  return { rssMb: kb("VmRSS") / 1024, peakMb: kb("VmHWM") / 1024 };
}

function percentile(values: number[], p: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1))]!;
}

const fmt = (ms: number): string => `${ms.toFixed(2)} ms`;

async function main(): Promise<void> {
  const dataDir = mkdtempSync(path.join(os.tmpdir(), "quorix-bench-tools-"));
  const child = spawn(process.execPath, ["--import", "tsx", path.join(root, "service/src/main.ts"), "--port", "0", "--data", dataDir, "--dev", "--fast", "--quiet"], {
    cwd: root, stdio: ["ignore", "pipe", "inherit"],
  });
  const stop = (): void => {
    child.kill("SIGTERM");
    rmSync(dataDir, { recursive: true, force: true });
  };
  try {
    const base = await new Promise<string>((resolve, reject) => {
      let text = "";
      child.stdout!.on("data", (chunk) => {
        text += String(chunk);
        const match = /listening on (http:\/\/\S+)/.exec(text);
        if (match) resolve(match[1]!);
      });
      child.once("exit", (code) => reject(new Error(`service exited with ${code}`)));
    });
    const call = async (method: string, url: string, body?: unknown, token?: string): Promise<any> => {
      const response = await fetch(`${base}${url}`, {
        method, headers: { ...(body === undefined ? {} : { "content-type": "application/json" }), ...(token ? { authorization: `Bearer ${token}` } : {}) },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      if (!response.ok) throw new Error(`${method} ${url}: ${response.status} ${await response.text()}`);
      return response.status === 204 ? null : response.json();
    };
    const email = "bench@example.com";
    await call("POST", "/api/auth/register", { email, password: "password123", display_name: "Bench", locale: "en" });
    const code = (await call("GET", `/dev/mailbox?email=${email}`)).at(-1).code;
    await call("POST", "/api/auth/verify", { email, code });
    const token = (await call("POST", "/api/auth/login", { email, password: "password123" })).access_token as string;
    await call("POST", "/dev/plan", { email, plan_code: "business" });

    // --- architecture snapshot -------------------------------------------------------------
    const big = await call("POST", "/api/projects", { name: "Big tree" }, token);
    const bigDir = path.join(dataDir, "workspace", big.project_dir.split("/").pop());
    const perDir = 100;
    for (let i = 0; i < FILES; i++) {
      const dir = path.join(bigDir, `module${Math.floor(i / perDir / 10)}`, `part${Math.floor(i / perDir)}`);
      if (i % perDir === 0) mkdirSync(dir, { recursive: true });
      writeFileSync(path.join(dir, `file${i}.ts`), `export const value${i} = ${i};\n`);
    }
    const before = memoryOf(child.pid!);
    const builds: number[] = [];
    let stats: any = null;
    for (let run = 0; run < 5; run++) {
      const started = performance.now();
      const snapshot = await call("GET", `/api/projects/${big.project_id}/architecture?refresh=true`, undefined, token);
      builds.push(performance.now() - started);
      stats = snapshot.stats;
    }
    const after = memoryOf(child.pid!);
    console.log(`architecture snapshot, ${FILES} files (${stats.files} files, ${stats.dirs} folders, truncated ${stats.truncated}):`);
    console.log(`  build: first ${fmt(builds[0]!)}, median ${fmt(percentile(builds, 50))}, worst ${fmt(Math.max(...builds))}  (target < 1000 ms)`);
    console.log(`  service memory: rss ${before.rssMb.toFixed(1)} → ${after.rssMb.toFixed(1)} MB, peak ${after.peakMb.toFixed(1)} MB`);

    // --- knowledge index ---------------------------------------------------------------------
    const kb = await call("POST", "/api/projects", { name: "Knowledge" }, token);
    const kbDir = path.join(dataDir, "workspace", kb.project_dir.split("/").pop());
    const topics = ["invoice", "payment", "login", "session", "upload", "report", "search", "cache", "queue", "email"];
    for (let i = 0; i < KB_FILES; i++) {
      const topic = topics[i % topics.length]!;
      const lines = Array.from({ length: 60 }, (_, line) => `    ${topic}_step_${line}(record_${i}, option_${(i * 7 + line) % 97})  # handles ${topic} case ${line}`);
      mkdirSync(path.join(kbDir, topic), { recursive: true });
      writeFileSync(path.join(kbDir, topic, `${topic}_${i}.py`), `def ${topic}_handler_${i}(record_${i}):\n${lines.join("\n")}\n`);
    }
    let started = performance.now();
    const indexed = await call("POST", "/api/projects/knowledge/index", { project_dir: kb.project_dir }, token);
    const indexMs = performance.now() - started;
    console.log(`knowledge index, ${KB_FILES} files: ${fmt(indexMs)} (${indexed.files} files → ${indexed.chunks} chunks)`);
    const askTimes: number[] = [];
    for (let i = 0; i < ASKS; i++) {
      const topic = topics[i % topics.length]!;
      started = performance.now();
      await call("POST", "/api/projects/knowledge/ask", { project_dir: kb.project_dir, query: `How does the ${topic} handler treat record_${i * 13} with option_${i % 97}?` }, token);
      askTimes.push(performance.now() - started);
    }
    console.log(`  ask: p50 ${fmt(percentile(askTimes, 50))}, p99 ${fmt(percentile(askTimes, 99))} over ${ASKS} questions  (target < 50 ms)`);

    // --- terminal echo -----------------------------------------------------------------------
    const { ticket } = await call("POST", "/api/auth/ws-ticket", {}, token);
    const ws = new WebSocket(`${base.replace(/^http/, "ws")}/ws/terminal?cwd=${encodeURIComponent(kb.project_dir)}&ticket=${encodeURIComponent(ticket)}`);
    let received = "";
    let waiter: (() => void) | null = null;
    let ready!: () => void;
    const isReady = new Promise<void>((resolve) => (ready = resolve));
    ws.on("message", (data, isBinary) => {
      if (!isBinary) {
        if (JSON.parse(String(data)).kind === "ready") ready();
        return;
      }
      received += String(data);
      waiter?.();
    });
    await isReady;
    await new Promise((resolve) => setTimeout(resolve, 300)); // Let the prompt settle.
    const echoes: number[] = [];
    const letters = "abcdefghijklmnopqrstuvwxyz";
    for (let i = 0; i < ECHOES; i++) {
      const letter = letters[i % letters.length]!;
      received = "";
      const echoed = new Promise<void>((resolve) => {
        waiter = () => {
          if (received.includes(letter)) resolve();
        };
      });
      started = performance.now();
      ws.send(Buffer.from(letter), { binary: true });
      await echoed;
      echoes.push(performance.now() - started);
      if (i % 20 === 19) ws.send(Buffer.from([0x15]), { binary: true }); // Ctrl+U keeps the line short.
    }
    ws.close();
    console.log(`terminal echo: p50 ${fmt(percentile(echoes, 50))}, p99 ${fmt(percentile(echoes, 99))} over ${ECHOES} keys  (target < 10 ms)`);
  } finally {
    stop();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
