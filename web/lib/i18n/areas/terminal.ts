import { defineTexts } from "./define.ts";

/** Texts of the workspace's terminal area. */
export const terminalTexts = defineTexts({
  ru: {},
  en: {},
});
