import { defineTexts } from "./define.ts";

/** Texts of the workspace's tools area. */
export const toolsTexts = defineTexts({
  ru: {},
  en: {},
});
