import type { ArchStatus } from "@quorix/protocol";

/** The map's palette; the map keeps its own dark look in both themes, like a picture. */
export const MAP_COLORS = {
  background: "#0B0E16",
  toolbar: "#141824",
  body: "#1E2635",
  edge: "#566072",
  done: "#34D399",
  doneRib: "#6EE7B7",
  progress: "#F59E0B",
  progressRib: "#FCD34D",
  planned: "#3A4150",
  flash: "#F97316",
  logoDot: "#3B82F6",
  live: "#2DD4BF",
  title: "#E5E9F0",
  line: "#C7CEDB",
  soft: "#A8B0BF",
  secondary: "#8A93A6",
  muted: "#6B7688",
} as const;

/** Fill and midrib colours of a leaf by status. */
export function leafColors(status: ArchStatus): { fill: string; rib: string } {
  if (status === "progress") return { fill: MAP_COLORS.progress, rib: MAP_COLORS.progressRib };
  if (status === "planned") return { fill: MAP_COLORS.planned, rib: MAP_COLORS.planned };
  return { fill: MAP_COLORS.done, rib: MAP_COLORS.doneRib };
}

/** Tooltips and legends: "planned" and "progress" as such, anything else (none included) as done. */
export function statusLook(status: unknown): { color: string; key: "treeLegendDone" | "treeLegendProgress" | "treeLegendPlanned" } {
  if (status === "planned") return { color: MAP_COLORS.planned, key: "treeLegendPlanned" };
  if (status === "progress") return { color: MAP_COLORS.progress, key: "treeLegendProgress" };
  return { color: MAP_COLORS.done, key: "treeLegendDone" };
}
