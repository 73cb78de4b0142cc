import { defineTexts } from "./define.ts";

/** Texts of the workspace's shell, projects and in-workspace sign-in. */
export const workspaceTexts = defineTexts({
  ru: {
    wsPanelUnavailable: "Этот инструмент появится в следующем обновлении.",
    wsPanelLoadFailed: "Не удалось загрузить этот инструмент — проверьте связь и попробуйте снова.",
    wsPanelRetry: "Повторить",
    wsSplashTagline: "AI ENGINEERING WORKSPACE",
    wsSignInScreenHint: "Войдите, чтобы открыть проекты и чаты.",
    wsMainArea: "Рабочая область",
    wsHeader: "Панель рабочей среды",
    wsSidebar: "Проекты и чаты",
    wsItemMenu: "Действия",
    wsPalette: "Команды",
    wsWelcomeCard3Desc: "Режим поиска по проекту отвечает по его файлам и показывает источники.",
  },
  en: {
    wsPanelUnavailable: "This tool arrives in a coming update.",
    wsPanelLoadFailed: "This tool could not be loaded — check the connection and try again.",
    wsPanelRetry: "Retry",
    wsSplashTagline: "AI ENGINEERING WORKSPACE",
    wsSignInScreenHint: "Sign in to open your projects and chats.",
    wsMainArea: "Workspace",
    wsHeader: "Workspace bar",
    wsSidebar: "Projects and chats",
    wsItemMenu: "Actions",
    wsPalette: "Commands",
    wsWelcomeCard3Desc: "Project search mode answers from your project's files and shows the sources.",
  },
});
