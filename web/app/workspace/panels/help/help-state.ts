/**
 * What the help panel remembers while the workspace page lives: the chosen tab, the open
 * feature section, the last roadmap and the version. The panel's content is rebuilt on every
 * opening, so these live here rather than in the component.
 */
import { signal } from "@preact/signals";
import type { RoadmapCategory } from "./roadmap.ts";
import { BUILT_IN_VERSION } from "./app-version.ts";

export type HelpTab = "features" | "roadmap";

export const helpTab = signal<HelpTab>("features");
/** The open feature category, or null when every section is folded. */
export const openSection = signal<string | null>(null);
export const roadmap = signal<readonly RoadmapCategory[]>([]);
export const version = signal(BUILT_IN_VERSION);

/** Back to a fresh page's state (tests). */
export function resetHelpState(): void {
  helpTab.value = "features";
  openSection.value = null;
  roadmap.value = [];
  version.value = BUILT_IN_VERSION;
}
