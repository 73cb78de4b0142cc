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
  },
  en: {
    jobsCancelHint: "Stop the command on your computer",
    localCommandRefused: "You refused the command: {cmd}",
    jobsWritingFiles: "writing files",
    jobsWritingNamedFiles: "writing files: {files}",
    jobsSkipped: "{n} skipped",
    jobsCharsWord: "character|characters",
  },
});
