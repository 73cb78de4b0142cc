/**
 * Benchmark: 100 concurrent pollers against the reference service holding 1000 tasks.
 *
 * Each poller follows one task as the chat does: GET /tasks/{id},
 * GET /tasks/{id}/events and GET /approvals?task_id={id} together, every 3 s, here compressed in
 * time (`--speed`, default 10: every 300 ms). Prints the p50 and p99 latency and the server's
 * memory. Budgets (printed, not asserted): p99 under 20 ms, memory under 150 MB.
 *
 *   node --import tsx bench/service_pollers.ts [--pollers 100] [--tasks 1000] [--speed 10] [--seconds 20]
 *
 * The service runs as its own process on 127.0.0.1 (port 0) with a temporary database, so the
 * pollers' own work does not distort its figures; it is stopped at the end.
 */
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { option } from "./bench-options.ts";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");

const POLLERS = option("pollers", 100);
const TASKS = option("tasks", 1000);
const SPEED = option("speed", 10);
const SECONDS = option("seconds", 20);
const INTERVAL_MS = 3000 / SPEED;
const USERS = 10;

function memoryOf(pid: number): { rssMb: number; peakMb: number } | null {
  try {
    const status = readFileSync(`/proc/${pid}/status`, "utf8");
    const kb = (key: string): number => Number(new RegExp(`^${key}:\\s+(\\d+)`, "m").exec(status)?.[1] ?? "0");
    return { rssMb: kb("VmRSS") / 1024, peakMb: kb("VmHWM") / 1024 };
  } catch {
    return null;
  }
}

/** User plus system CPU time of a process in milliseconds (Linux), or NaN. */
function cpuMsOf(pid: number): number {
  try {
    const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1]!.split(" ");
    return ((Number(fields[11]) + Number(fields[12])) * 1000) / 100;
  } catch {
    return NaN;
  }
}

function percentile(sorted: number[], p: number): number {
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1))]!;
}

async function main(): Promise<void> {
  const data = mkdtempSync(path.join(os.tmpdir(), "quorix-bench-"));
  const child = spawn(process.execPath, [...(process.env.BENCH_NODE_ARGS ?? "").split(" ").filter(Boolean), "--import", "tsx", "service/src/main.ts", "--port", "0", "--data", data, "--dev", "--fast", "--quiet"], { cwd: root, stdio: ["ignore", "pipe", "inherit"] });
  const stop = (): void => {
    if (child.exitCode === null) child.kill("SIGTERM");
  };
  process.on("exit", stop);
  try {
    const base = await new Promise<string>((resolve, reject) => {
      let out = "";
      child.stdout!.on("data", (chunk) => {
        out += chunk;
        const match = /listening on (http:\/\/\S+)/.exec(out);
        if (match) resolve(match[1]!);
      });
      child.on("exit", (code) => reject(new Error(`service exited with ${code}`)));
    });
    const call = async (method: string, p: string, token?: string, body?: unknown): Promise<any> => {
      const response = await fetch(`${base}${p}`, {
        method,
        headers: { "content-type": "application/json", ...(token ? { authorization: `Bearer ${token}` } : {}) },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const text = await response.text();
      if (!response.ok) throw new Error(`${method} ${p}: ${response.status} ${text}`);
      return text ? JSON.parse(text) : {};
    };

    process.stdout.write(`service ${base} (pid ${child.pid}); preparing ${USERS} accounts and ${TASKS} tasks…\n`);
    const tokens: string[] = [];
    for (let u = 0; u < USERS; u++) {
      const email = `bench${u}@example.com`;
      await call("POST", "/api/auth/register", undefined, { email, password: "password123", display_name: `Bench ${u}` });
      const mail = await call("GET", `/dev/mailbox?email=${email}`);
      await call("POST", "/api/auth/verify", undefined, { email, code: mail.at(-1).code });
      await call("POST", "/dev/plan", undefined, { email, plan_code: "business" });
      tokens.push((await call("POST", "/api/auth/login", undefined, { email, password: "password123" })).access_token);
    }
    const taskIds: { id: string; token: string }[] = [];
    const started = Date.now();
    // Tasks are made 100 at a time, each batch left to finish (or reach its approval) before the next.
    const settled = async (): Promise<void> => {
      for (;;) {
        const lists = await Promise.all(tokens.map((token) => call("GET", "/api/tasks", token)));
        const open = lists.flat().filter((task: { status: string }) => task.status === "queued" || task.status === "running").length;
        const waiting = (await Promise.all(tokens.map((token) => call("GET", "/api/approvals", token)))).flat().length;
        if (open <= waiting) return;
        await new Promise((resolve) => setTimeout(resolve, 200));
      }
    };
    for (let i = 0; i < TASKS; i += 100) {
      const batch = [];
      for (let j = i; j < Math.min(TASKS, i + 100); j++) {
        const token = tokens[j % USERS]!;
        // Every tenth task waits for an approval, so pollers also see pending approvals.
        batch.push(call("POST", "/api/tasks", token, { title: `Task ${j}`, prompt: `Task ${j} for the benchmark`, auto_exec: j % 10 !== 0 }).then((task) => taskIds.push({ id: task.id, token })));
      }
      await Promise.all(batch);
      await settled();
    }
    process.stdout.write(`prepared in ${((Date.now() - started) / 1000).toFixed(1)} s; memory after preparing: ${JSON.stringify(memoryOf(child.pid!))}\n`);

    const latencies: number[] = [];
    let errors = 0;
    const deadline = Date.now() + SECONDS * 1000;
    const timed = async (p: string, token: string): Promise<void> => {
      const t0 = performance.now();
      try {
        const response = await fetch(`${base}${p}`, { headers: { authorization: `Bearer ${token}` } });
        await response.arrayBuffer();
        if (!response.ok) errors++;
      } catch {
        errors++;
      }
      latencies.push(performance.now() - t0);
    };
    const poller = async (index: number): Promise<void> => {
      const { id, token } = taskIds[(index * Math.floor(TASKS / POLLERS)) % taskIds.length]!;
      await new Promise((resolve) => setTimeout(resolve, (index / POLLERS) * INTERVAL_MS));
      while (Date.now() < deadline) {
        const tick = Date.now();
        await Promise.all([timed(`/api/tasks/${id}`, token), timed(`/api/tasks/${id}/events`, token), timed(`/api/approvals?task_id=${id}`, token)]);
        await new Promise((resolve) => setTimeout(resolve, Math.max(0, INTERVAL_MS - (Date.now() - tick))));
      }
    };
    const cpuBefore = cpuMsOf(child.pid!);
    let peakRss = 0;
    const sampler = setInterval(() => {
      peakRss = Math.max(peakRss, memoryOf(child.pid!)?.rssMb ?? 0);
    }, 250);
    await Promise.all(Array.from({ length: POLLERS }, (_, index) => poller(index)));
    clearInterval(sampler);
    const cpuPerRequest = (cpuMsOf(child.pid!) - cpuBefore) / Math.max(1, latencies.length);
    const sorted = [...latencies].sort((a, b) => a - b);
    const memory = memoryOf(child.pid!);
    const stats = await call("GET", "/dev/stats");
    process.stdout.write(`server process memory: ${JSON.stringify(stats.memory)}\n`);
    const p99 = percentile(sorted, 99);
    const rss = memory?.rssMb ?? NaN;
    process.stdout.write([
      `pollers ${POLLERS}, tasks ${TASKS}, interval ${INTERVAL_MS} ms (3 s ÷ ${SPEED}), ${SECONDS} s`,
      `requests ${latencies.length} (${(latencies.length / SECONDS).toFixed(0)}/s), errors ${errors}`,
      `latency p50 ${percentile(sorted, 50).toFixed(2)} ms, p99 ${p99.toFixed(2)} ms, max ${sorted.at(-1)?.toFixed(2)} ms (target p99 < 20 ms: ${p99 < 20 ? "met" : "MISSED"})`,
      `server CPU per request ${(cpuPerRequest * 1000).toFixed(0)} µs (the latency figures above depend on what else the machine runs)`,
      `server heap: used ${(stats.memory.heapUsed / 1048576).toFixed(1)} MB of ${(stats.memory.heapTotal / 1048576).toFixed(1)} MB; load average ${os.loadavg().map((n) => n.toFixed(1)).join(" ")} on ${os.cpus().length} cores`,
      `server memory: rss ${rss.toFixed(1)} MB, peak during polling ${peakRss.toFixed(1)} MB, high-water ${memory?.peakMb.toFixed(1)} MB (target < 150 MB: ${Math.max(rss, peakRss) < 150 ? "met" : "MISSED"})`,
    ].join("\n") + "\n");
  } finally {
    stop();
    await new Promise((resolve) => (child.exitCode === null ? child.on("exit", resolve) : resolve(undefined)));
    rmSync(data, { recursive: true, force: true });
  }
}

main().catch((error) => {
  process.stderr.write(`benchmark failed: ${(error as Error).stack ?? error}\n`);
  process.exit(1);
});
