/**
 * What the workspace can do, listed on the help panel's first tab. The entries hold dictionary
 * keys, so the list reads in the interface language and follows a language switch.
 */
import type { DictKey } from "../../../../lib/i18n/index.ts";

export interface FeatureEntry {
  category: DictKey;
  feature: DictKey;
  description: DictKey;
  version: string;
}

export const FEATURES: readonly FeatureEntry[] = [
  { category: "helpCatEditor", feature: "helpFeatEditorName", description: "helpFeatEditorDesc", version: "0.3.0" },
  { category: "helpCatEditor", feature: "helpFeatInlineName", description: "helpFeatInlineDesc", version: "0.4.0" },
  { category: "helpCatEditor", feature: "helpFeatApplyName", description: "helpFeatApplyDesc", version: "0.3.0" },
  { category: "helpCatSearch", feature: "helpFeatRagName", description: "helpFeatRagDesc", version: "0.4.0" },
  { category: "helpCatChat", feature: "helpFeatMarkdownName", description: "helpFeatMarkdownDesc", version: "0.3.0" },
  { category: "helpCatChat", feature: "helpFeatScrollName", description: "helpFeatScrollDesc", version: "0.3.0" },
  { category: "helpCatChat", feature: "helpFeatTerminalName", description: "helpFeatTerminalDesc", version: "0.1.4" },
  { category: "helpCatGeneration", feature: "helpFeatGeneratorName", description: "helpFeatGeneratorDesc", version: "0.2.0" },
  { category: "helpCatProjects", feature: "helpFeatPresetsName", description: "helpFeatPresetsDesc", version: "0.2.0" },
  { category: "helpCatProjects", feature: "helpFeatMemoryName", description: "helpFeatMemoryDesc", version: "0.2.0" },
  { category: "helpCatAnalytics", feature: "helpFeatTimelineName", description: "helpFeatTimelineDesc", version: "0.2.0" },
  { category: "helpCatAnalytics", feature: "helpFeatRouterName", description: "helpFeatRouterDesc", version: "0.2.0" },
  { category: "helpCatInterface", feature: "helpFeatThemeName", description: "helpFeatThemeDesc", version: "0.3.0" },
  { category: "helpCatInterface", feature: "helpFeatGesturesName", description: "helpFeatGesturesDesc", version: "0.3.0" },
  { category: "helpCatInterface", feature: "helpFeatMobileName", description: "helpFeatMobileDesc", version: "0.3.1" },
];

export interface FeatureGroup {
  category: DictKey;
  features: FeatureEntry[];
}

/** The features grouped by category, the categories in order of first appearance. */
export function groupFeatures(features: readonly FeatureEntry[]): FeatureGroup[] {
  const groups = new Map<DictKey, FeatureEntry[]>();
  for (const feature of features) {
    const group = groups.get(feature.category);
    if (group) group.push(feature);
    else groups.set(feature.category, [feature]);
  }
  return [...groups].map(([category, list]) => ({ category, features: list }));
}
