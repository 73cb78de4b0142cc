/**
 * The "coming soon" tab's data: GET `/roadmap`, an object of category keys and item lists, and
 * the labels the panel gives the categories and statuses it knows. Others are shown as they come.
 */
import { api } from "../../../../lib/api.ts";
import { t, type DictKey } from "../../../../lib/i18n/index.ts";

export interface RoadmapItem {
  name: string;
  desc: string;
  status: string;
}

export interface RoadmapCategory {
  key: string;
  items: RoadmapItem[];
}

/** Category labels in the interface language; the service's own item texts come as written. */
const CATEGORY_LABELS: Readonly<Record<string, DictKey>> = {
  ai_agents: "helpRoadmapAgents",
  ui_ux: "helpRoadmapUi",
  analytics_monetization: "helpRoadmapAnalytics",
};

export type StatusTone = "muted" | "warning" | "success" | "other";

const STATUS_LABELS: Readonly<Record<string, { label: DictKey; tone: StatusTone }>> = {
  backlog: { label: "helpStatusBacklog", tone: "muted" },
  in_progress: { label: "helpStatusInProgress", tone: "warning" },
  done: { label: "helpStatusDone", tone: "success" },
};

export function categoryLabel(key: string): string {
  return Object.hasOwn(CATEGORY_LABELS, key) ? t(CATEGORY_LABELS[key]!) : key;
}

export function statusLook(status: string): { label: string; tone: StatusTone } {
  if (!Object.hasOwn(STATUS_LABELS, status)) return { label: status, tone: "other" };
  const look = STATUS_LABELS[status]!;
  return { label: t(look.label), tone: look.tone };
}

const text = (value: unknown): string => (typeof value === "string" ? value : typeof value === "number" ? String(value) : "");

/**
 * The categories worth showing, in the answer's order: those that still hold something coming.
 * The tab is called "coming soon", so an item the service already marks as done is left out
 * (it belongs to the features tab, not to a promise), and a category left with nothing is not
 * shown. An answer that is not an object reads as an empty roadmap; items that are not objects
 * are skipped.
 */
export function readRoadmap(answer: unknown): RoadmapCategory[] {
  if (answer === null || typeof answer !== "object" || Array.isArray(answer)) return [];
  const categories: RoadmapCategory[] = [];
  for (const [key, value] of Object.entries(answer as Record<string, unknown>)) {
    if (!Array.isArray(value)) continue;
    const items = value
      .filter((item): item is Record<string, unknown> => item !== null && typeof item === "object")
      .map((item) => ({ name: text(item.name), desc: text(item.desc), status: text(item.status) }))
      .filter((item) => item.status !== "done");
    if (items.length > 0) categories.push({ key, items });
  }
  return categories;
}

/** Asks for the roadmap; raises on failure so the caller can keep what it showed. */
export async function fetchRoadmap(): Promise<RoadmapCategory[]> {
  return readRoadmap(await api.get<unknown>("/roadmap"));
}
