#!/usr/bin/env -S npx tsx
// Time to lay out the project map for a 20 000-file snapshot, in both modes. Budget: 5 ms for
// the architecture layout (printed next to the figures, never asserted).
// Usage: npx tsx bench/map_layout.ts [--files 20000] [--runs 200]
import { cpus, loadavg } from "node:os";
import { option } from "./bench-options.ts";
import { computeLayout } from "../web/app/map/layout.ts";
import { bigSnapshot } from "../web/app/map/layout.testing.ts";

const FILES = option("files", 20000);
const RUNS = option("runs", 200);
const BUDGET_MS = 5;

const snapshot = bigSnapshot(FILES);

/** Wall times of each run, sorted, and the process's processor time per run (less disturbed on a busy machine). */
function timings(mode: "arch" | "history"): { sorted: number[]; cpu: number } {
  for (let i = 0; i < 20; i++) computeLayout(snapshot, mode);
  const times: number[] = [];
  const cpuStart = process.cpuUsage();
  for (let i = 0; i < RUNS; i++) {
    const start = performance.now();
    computeLayout(snapshot, mode);
    times.push(performance.now() - start);
  }
  const cpu = process.cpuUsage(cpuStart);
  return { sorted: times.sort((a, b) => a - b), cpu: (cpu.user + cpu.system) / 1000 / RUNS };
}

const at = (sorted: number[], share: number) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * share))]!;
console.log(`map layout of a ${FILES}-file snapshot, ${RUNS} runs after warm-up; load average ${loadavg()[0]!.toFixed(1)} on ${cpus().length} cores`);
for (const mode of ["arch", "history"] as const) {
  const { sorted, cpu } = timings(mode);
  const layout = computeLayout(snapshot, mode);
  console.log(
    `  ${mode.padEnd(8)} median ${at(sorted, 0.5).toFixed(3)} ms   cpu ${cpu.toFixed(3)} ms/run   p95 ${at(sorted, 0.95).toFixed(3)} ms   max ${sorted[sorted.length - 1]!.toFixed(3)} ms` +
      `   (${layout.branches.length} branches, ${layout.leaves.length} leaves)` +
      (mode === "arch" ? `   budget ${BUDGET_MS} ms` : ""),
  );
}
