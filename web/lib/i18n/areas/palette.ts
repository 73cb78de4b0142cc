import { defineTexts } from "./define.ts";

/**
 * Texts of the command palette: the map entry's name and the further words each entry is found
 * by. The palette searches both languages at once, so these lists hold the words a person would
 * type for the command, not a translation of its name.
 */
export const paletteTexts = defineTexts({
  ru: {
    paletteMap: "Карта проекта",
    paletteEditor: "Редактор и файлы",
    paletteWordsNewProject: "создать проект папка новый",
    paletteWordsEditor: "редактор файлы код открыть дерево",
    paletteWordsTerminal: "консоль командная строка оболочка bash",
    paletteWordsCreate: "генератор приложение создать сгенерировать",
    paletteWordsAgents: "агент выбрать модель роль",
    paletteWordsTimeline: "таймлайн хронология события история задачи",
    paletteWordsMap: "карта дерево архитектура коммиты",
    paletteWordsStats: "статистика токены расходы аналитика",
    paletteWordsZen: "фокус дзен без отвлечений скрыть",
    paletteWordsReferral: "партнёры пригласить бонусы реферал",
    paletteWordsHelp: "справка помощь возможности что нового",
    paletteRenameFile: "Переименовать текущий файл",
    paletteDeleteFile: "Удалить текущий файл",
    paletteQuickOpen: "Открыть файл…",
    paletteWordsNewFile: "файл создать новый добавить",
    paletteWordsNewFolder: "папка каталог создать новая добавить",
    paletteWordsRenameFile: "файл переименовать имя сменить",
    paletteWordsDeleteFile: "файл удалить стереть убрать",
    paletteWordsQuickOpen: "файл открыть найти перейти быстро",
    paletteWordsSearchFiles: "искать найти поиск текст в файлах проекте grep",
  },
  en: {
    paletteMap: "Project map",
    paletteEditor: "Editor and files",
    paletteWordsNewProject: "create project folder new",
    paletteWordsEditor: "editor files code open tree",
    paletteWordsTerminal: "console shell command line bash",
    paletteWordsCreate: "generator app create generate",
    paletteWordsAgents: "agent choose model role",
    paletteWordsTimeline: "timeline events history task",
    paletteWordsMap: "map tree architecture commits",
    paletteWordsStats: "statistics tokens usage spend analytics",
    paletteWordsZen: "focus zen distraction free hide",
    paletteWordsReferral: "partners invite bonus referral",
    paletteWordsHelp: "help features what's new",
    paletteRenameFile: "Rename the current file",
    paletteDeleteFile: "Delete the current file",
    paletteQuickOpen: "Open a file…",
    paletteWordsNewFile: "file create new add",
    paletteWordsNewFolder: "folder directory create new add",
    paletteWordsRenameFile: "file rename name change",
    paletteWordsDeleteFile: "file delete remove erase",
    paletteWordsQuickOpen: "file open find go to quick",
    paletteWordsSearchFiles: "search find text in files project grep",
  },
});
