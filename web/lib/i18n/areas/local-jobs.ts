import { defineTexts } from "./define.ts";

/** Texts of the workspace's local job runner. */
export const localJobsTexts = defineTexts({
  ru: {
    jobsRunning: "Выполняется на вашем компьютере",
  },
  en: {
    jobsRunning: "Running on your computer",
  },
});
