import { defineTexts } from "./define.ts";

/** Texts of the workspace's shell, projects and in-workspace sign-in. */
export const workspaceTexts = defineTexts({
  ru: {
    wsPanelUnavailable: "Этот инструмент появится в следующем обновлении.",
    wsChatLoading: "Загружаем чат…",
    wsSplashTagline: "AI ENGINEERING WORKSPACE",
    wsSignInScreenHint: "Войдите, чтобы открыть проекты и чаты.",
    wsMainArea: "Рабочая область",
    wsHeader: "Панель рабочей среды",
    wsSidebar: "Проекты и чаты",
    wsItemMenu: "Действия",
    wsFolderNone: "Папка не выбрана",
    wsCreating: "Создаём…",
    wsPalette: "Команды",
  },
  en: {
    wsPanelUnavailable: "This tool arrives in a coming update.",
    wsChatLoading: "Loading the chat…",
    wsSplashTagline: "AI ENGINEERING WORKSPACE",
    wsSignInScreenHint: "Sign in to open your projects and chats.",
    wsMainArea: "Workspace",
    wsHeader: "Workspace bar",
    wsSidebar: "Projects and chats",
    wsItemMenu: "Actions",
    wsFolderNone: "No folder chosen",
    wsCreating: "Creating…",
    wsPalette: "Commands",
  },
});
