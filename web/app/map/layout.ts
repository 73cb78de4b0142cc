/**
 * The project map's layout: one architecture snapshot and a mode in, the positions of trunk,
 * branches and leaves out. Pure and free of the DOM, so the same snapshot gives the same numbers
 * in the page, in tests and in benchmarks.
 */
import type { ArchitectureSnapshot } from "@quorix/protocol";
import { archLayout } from "./arch-layout.ts";
import { historyLayout } from "./history-layout.ts";
import type { MapLayout, MapMode } from "./layout-types.ts";

export { hash32, mulberry32, type Random } from "./hash.ts";
export { collectStatuses, leafStatus } from "./leaf-status.ts";
export { lineXAt, quadAngle, quadPoint, type Point } from "./geometry.ts";
export { archLayout, sampleFolders } from "./arch-layout.ts";
export { historyLayout } from "./history-layout.ts";
export * from "./layout-types.ts";

export function computeLayout(snapshot: ArchitectureSnapshot, mode: MapMode): MapLayout {
  return mode === "history" ? historyLayout(snapshot) : archLayout(snapshot);
}

/**
 * How long the growth runs: until the last branch is drawn and the last leaf has popped, with a
 * floor so a bare tree still shows its trunk growing.
 */
export function growthDuration(layout: MapLayout): number {
  const lastLeaf = layout.leaves.reduce((max, leaf) => Math.max(max, leaf.delay), -Infinity);
  if (layout.mode === "history") return Math.max(1100, lastLeaf + 500);
  const lastBranch = layout.branches.reduce((max, branch) => Math.max(max, branch.delay), -Infinity);
  const end = Math.max(lastBranch + 900, lastLeaf + 500);
  return Number.isFinite(end) ? end : 900;
}
