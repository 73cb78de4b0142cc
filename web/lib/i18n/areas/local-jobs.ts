import { defineTexts } from "./define.ts";

/** Texts of the workspace's local job runner. */
export const localJobsTexts = defineTexts({
  ru: {
    jobsCancelHint: "Остановить команду на вашем компьютере",
    localCommandRefused: "Вы отклонили команду: {cmd}",
  },
  en: {
    jobsCancelHint: "Stop the command on your computer",
    localCommandRefused: "You refused the command: {cmd}",
  },
});
