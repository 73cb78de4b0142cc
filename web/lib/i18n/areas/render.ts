import { defineTexts } from "./define.ts";

/** Texts of the workspace's render area. */
export const renderTexts = defineTexts({
  ru: {},
  en: {},
});
