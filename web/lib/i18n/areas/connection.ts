import { defineTexts } from "./define.ts";

/** Texts of the connection state shown across the workspace. */
export const connectionTexts = defineTexts({
  ru: {
    offlineNoNetwork: "Нет сети — ничего не потеряется, продолжим, когда связь вернётся",
    offlineReconnecting: "Сервис не отвечает — переподключаемся…",
    offlineRetryNow: "Повторить сейчас",
    projectsNotLoadedYet: "⚠ Список проектов ещё не загружен — задача не создана, чтобы не оказаться вне проекта. Текст сохранён.",
  },
  en: {
    offlineNoNetwork: "No network — nothing is lost; work goes on once the connection is back",
    offlineReconnecting: "The service is not answering — reconnecting…",
    offlineRetryNow: "Retry now",
    projectsNotLoadedYet: "⚠ The project list has not loaded yet — no task was made, so it cannot land outside a project. Your text is kept.",
  },
});
