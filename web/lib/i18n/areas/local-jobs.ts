import { defineTexts } from "./define.ts";

/** Texts of the workspace's local job runner. */
export const localJobsTexts = defineTexts({
  ru: {
    jobsCancelHint: "Остановить команду на вашем компьютере",
    localCommandRefused: "Вы отклонили команду: {cmd}",
    jobsWritingFiles: "запись файлов",
    jobsWritingNamedFiles: "запись файлов: {files}",
    jobsSkipped: "пропущено {n}",
    jobsCharsWord: "символ|символа|символов",
    localTaskLeftRunning: "Задача «{title}» продолжает работать на вашем компьютере, хотя её чат закрыт",
    localTaskLeftWaiting: "Задача «{title}» ждёт ваш компьютер: её шаги выполнятся, когда вы вернётесь в её проект",
    localTaskStopAction: "Остановить",
    localTaskStopped: "Задача «{title}» остановлена",
  },
  en: {
    jobsCancelHint: "Stop the command on your computer",
    localCommandRefused: "You refused the command: {cmd}",
    jobsWritingFiles: "writing files",
    jobsWritingNamedFiles: "writing files: {files}",
    jobsSkipped: "{n} skipped",
    jobsCharsWord: "character|characters",
    localTaskLeftRunning: "The task “{title}” keeps running on your computer though its chat is closed",
    localTaskLeftWaiting: "The task “{title}” is waiting for your computer: its steps run when you return to its project",
    localTaskStopAction: "Stop",
    localTaskStopped: "The task “{title}” was stopped",
  },
});
