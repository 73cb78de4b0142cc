import { defineTexts } from "./define.ts";

/** Texts of the connection state shown across the workspace. */
export const connectionTexts = defineTexts({
  ru: {
    offlineNoNetwork: "Нет сети — ничего не потеряется, продолжим, когда связь вернётся",
    offlineReconnecting: "Сервис не отвечает — переподключаемся…",
    offlineRetryNow: "Повторить сейчас",
  },
  en: {
    offlineNoNetwork: "No network — nothing is lost; work goes on once the connection is back",
    offlineReconnecting: "The service is not answering — reconnecting…",
    offlineRetryNow: "Retry now",
  },
});
