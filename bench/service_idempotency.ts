/**
 * Benchmark: what honouring Idempotency-Key costs a creating request on the reference service.
 *
 * Sends the same creating request (POST /snippets, which touches no engine or limits) in three
 * ways, one after another: without a key, with a fresh key each time (the first answer is stored),
 * and as repeats of one key (the stored answer is replayed). Prints p50 and p99 latency of each
 * and the number of kept keys. Nothing is asserted; people read the figures.
 *
 *   node --import tsx bench/service_idempotency.ts [--requests 400]
 */
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { defaultOptions, startService } from "../service/src/app.ts";
import { option } from "./bench-options.ts";

// Each account keeps at most 1000 snippets; the warm-up and the three ways make 2 × REQUESTS + 51.
const REQUESTS = option("requests", 400);

function percentile(sorted: number[], p: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))]!;
}

async function main(): Promise<void> {
  const dataDir = mkdtempSync(path.join(os.tmpdir(), "quorix-bench-idem-"));
  const service = await startService(defaultOptions({ dataDir, dev: true, quiet: true }));
  try {
    const post = async (p: string, body: unknown, headers: Record<string, string> = {}) => {
      const response = await fetch(service.url + p, { method: "POST", headers: { "content-type": "application/json", ...headers }, body: JSON.stringify(body) });
      const answer = (await response.json()) as Record<string, unknown>;
      if (!response.ok) throw new Error(`${p}: ${response.status} ${JSON.stringify(answer)}`);
      return answer;
    };
    const email = "bench-idem@example.com";
    await post("/api/auth/register", { email, password: "password123", display_name: "Bench", locale: "en" });
    const mail = (await (await fetch(`${service.url}/dev/mailbox?email=${encodeURIComponent(email)}`)).json()) as { code: string }[];
    await post("/api/auth/verify", { email, code: mail.at(-1)!.code });
    const token = String((await post("/api/auth/login", { email, password: "password123" })).access_token);
    const auth = { authorization: `Bearer ${token}` };
    const body = { name: "bench", language: "ts", content: "x".repeat(200) };

    const run = async (label: string, key: (i: number) => string | null) => {
      const times: number[] = [];
      for (let i = 0; i < REQUESTS; i++) {
        const k = key(i);
        const started = performance.now();
        await post("/api/snippets", body, k ? { ...auth, "idempotency-key": k } : auth);
        times.push(performance.now() - started);
      }
      times.sort((a, b) => a - b);
      console.log(`${label.padEnd(22)} p50 ${percentile(times, 50).toFixed(2)} ms   p99 ${percentile(times, 99).toFixed(2)} ms`);
    };
    // A warm-up first, so the first way measured does not also pay for the compiler's start.
    for (let i = 0; i < 50; i++) await post("/api/snippets", body, auth);
    console.log(`${REQUESTS} sequential POST /api/snippets per way`);
    await run("without a key", () => null);
    await run("a fresh key each", (i) => `fresh-${i}`);
    await run("one key repeated", () => "repeated");
    const kept = service.ctx.db.prepare("SELECT COUNT(*) AS n FROM idempotency_keys").get() as { n: number };
    console.log(`keys kept: ${kept.n}`);
  } finally {
    await service.close();
    rmSync(dataDir, { recursive: true, force: true });
  }
}

void main();
