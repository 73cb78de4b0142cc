/** The map page's small pure rules: names, texts and the tooltip's place. */
import type { ArchitectureSnapshot } from "@quorix/protocol";
import { fill, intlLocale } from "../../lib/i18n/index.ts";
import { formatCount, formatNumber, formatSize } from "../../lib/format.ts";

/** A file name part made of ASCII letters, digits, "_" and "-" only; each other run becomes one "_". */
export function safeFileName(project: string | undefined): string {
  return (project || "project").replace(/[^A-Za-z0-9_-]+/g, "_");
}

/** A leaf's size for its tooltip; an unknown or negative size gives "—". */
export function tipSize(size: unknown): string {
  return typeof size === "number" && Number.isFinite(size) && size >= 0 ? formatSize(size) : "—";
}

export const TIP_WIDTH = 224;

/**
 * Where the tooltip goes for a pointer at (x, y) inside an area: 14 pixels right of and below the
 * pointer, flipped left near the right edge and above near the bottom so it stays in view.
 */
export function placeTip(x: number, y: number, area: { width: number; height: number }): { left: number; top: number; width: number; above: boolean } {
  const width = Math.min(TIP_WIDTH, area.width * 0.6);
  const left = x > area.width - 248 ? x - 14 - width : x + 14;
  const above = y > area.height - 160;
  return { left, top: above ? y - 14 : y + 14, width, above };
}

function validDate(text: string | undefined): Date | null {
  if (!text) return null;
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? null : date;
}

/** Hours and minutes of a time stamp in the interface language, or "" when it is not a time. */
export function clockTime(stamp: string | undefined): string {
  const date = validDate(stamp);
  return date ? new Intl.DateTimeFormat(intlLocale(), { hour: "2-digit", minute: "2-digit" }).format(date) : "";
}

/** Day and short month in the interface language; a text that is no date shows as it is. */
export function dayMonth(text: string | Date): string {
  const date = text instanceof Date ? text : validDate(text);
  return date ? new Intl.DateTimeFormat(intlLocale(), { day: "numeric", month: "short" }).format(date) : String(text);
}

/** A feed row's second line: the task title cut to 28 characters, and the time. */
export function feedSubline(title: string, createdAt: string): string {
  const short = title.length > 28 ? title.slice(0, 28) + "…" : title;
  return short + " · " + clockTime(createdAt);
}

type Lookup = (key: "treeGrowthStats" | "treeBranchLabel" | "treeFilesWord" | "treeDirsWord" | "mapCommitsWord") => string;

/** "Branch: main · 1a2b3c4", with "—" when the repository has no branch. */
export function branchLine(snapshot: ArchitectureSnapshot, text: Lookup): string {
  return text("treeBranchLabel") + ": " + (snapshot.branch || "—") + " · " + (snapshot.commit ?? "").slice(0, 7);
}

export function growthStats(snapshot: ArchitectureSnapshot, done: number, text: Lookup): string {
  const commits = Array.isArray(snapshot.events) ? snapshot.events.length : 0;
  return fill(text("treeGrowthStats"), { commits: formatCount(commits, text("mapCommitsWord")), done: formatNumber(done) });
}

export function countsLine(snapshot: ArchitectureSnapshot, text: Lookup): string {
  return formatCount(snapshot.stats?.files ?? 0, text("treeFilesWord")) + " · " + formatCount(snapshot.stats?.dirs ?? 0, text("treeDirsWord"));
}

/**
 * The five lines of the text share. The text travels to other programs, which draw emoji, so the
 * sprout that the page shows as an icon is written out here.
 */
export function shareText(snapshot: ArchitectureSnapshot, projectName: string, done: number, origin: string, text: Lookup): string {
  return ["🌳 QUORIX Tree — " + projectName, "🌱 " + growthStats(snapshot, done, text), branchLine(snapshot, text), countsLine(snapshot, text), origin].join("\n");
}
