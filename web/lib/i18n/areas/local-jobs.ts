import { defineTexts } from "./define.ts";

/** Texts of the workspace's local-jobs area. */
export const localJobsTexts = defineTexts({
  ru: {},
  en: {},
});
