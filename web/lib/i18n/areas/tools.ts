import { defineTexts } from "./define.ts";

/**
 * Texts of the workspace's tools area (agents, code generator, palette, snippets, help, timeline,
 * statistics) beyond the shared tool keys the site table already holds.
 */
export const toolsTexts = defineTexts({
  ru: {
    toolsCodeGenFrameworkHint: "Flask, Express…",
    toolsOk: "OK",
    toolsAgentsLoading: "Загружаем агентов…",
    toolsMs: "мс",
    toolsSeconds: "с",
    toolsStatsPeriod: "Период",
    toolsStatsLoading: "Загружаем статистику…",
    toolsSnippetDelete: "Удалить сниппет",
    toolsSnippetPreview: "Текст сниппета",
    toolsHelpTabs: "Разделы справки",
    toolsTimelineLoading: "Загружаем события…",
    toolsPaletteList: "Команды",
  },
  en: {
    toolsCodeGenFrameworkHint: "Flask, Express…",
    toolsOk: "OK",
    toolsAgentsLoading: "Loading agents…",
    toolsMs: "ms",
    toolsSeconds: "s",
    toolsStatsPeriod: "Period",
    toolsStatsLoading: "Loading statistics…",
    toolsSnippetDelete: "Delete snippet",
    toolsSnippetPreview: "Snippet text",
    toolsHelpTabs: "Help sections",
    toolsTimelineLoading: "Loading events…",
    toolsPaletteList: "Commands",
  },
});
