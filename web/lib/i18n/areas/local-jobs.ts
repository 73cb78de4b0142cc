import { defineTexts } from "./define.ts";

/** Texts of the workspace's local job runner. */
export const localJobsTexts = defineTexts({
  ru: {
    jobsCancelHint: "Остановить команду на вашем компьютере",
  },
  en: {
    jobsCancelHint: "Stop the command on your computer",
  },
});
