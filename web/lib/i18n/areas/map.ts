import { defineTexts } from "./define.ts";

/**
 * Texts of the project map page that the site has no "tree" text for; the rest of the page uses
 * the site's "tree" texts, so one text is never kept twice.
 */
export const mapTexts = defineTexts({
  ru: {
    mapModeLabel: "Вид дерева",
    mapCommitsWord: "коммит|коммита|коммитов",
    mapStepsWord: "шаг|шага|шагов",
    mapFeedPlanReady: "План готов: {n}",
    mapFeedFiles: "Файлы: {files}",
    mapDrawingLabel: "Дерево проекта",
    mapPanelLabel: "Активность и коммиты",
    mapFeedStarted: "Задача запущена",
    mapFeedResumed: "Задача продолжена",
    mapFeedPaused: "Пауза: лимит исчерпан",
    mapFeedEndDone: "Задача выполнена",
    mapFeedEndFailed: "Задача завершилась с ошибкой",
    mapFeedEndCancelled: "Задача остановлена",
    mapFeedApproved: "Изменение подтверждено",
    mapFeedRejected: "Изменение отклонено",
    mapHistoryNoRepo: "Истории нет: она строится по коммитам git, а папка проекта — не git-репозиторий.",
    mapHistoryNoCommits: "Истории пока нет: в репозитории ещё нет ни одного коммита.",
    mapTipOpen: "Нажмите, чтобы открыть в редакторе",
  },
  en: {
    mapModeLabel: "Tree view",
    mapCommitsWord: "commit|commits",
    mapStepsWord: "step|steps",
    mapFeedPlanReady: "Plan ready: {n}",
    mapFeedFiles: "Files: {files}",
    mapDrawingLabel: "Project tree",
    mapPanelLabel: "Activity and commits",
    mapFeedStarted: "Task started",
    mapFeedResumed: "Task resumed",
    mapFeedPaused: "Paused: limit reached",
    mapFeedEndDone: "Task completed",
    mapFeedEndFailed: "Task ended with an error",
    mapFeedEndCancelled: "Task stopped",
    mapFeedApproved: "Change approved",
    mapFeedRejected: "Change rejected",
    mapHistoryNoRepo: "No history: it is drawn from git commits, and the project folder is not a git repository.",
    mapHistoryNoCommits: "No history yet: the repository has no commits.",
    mapTipOpen: "Click to open it in the editor",
  },
});
