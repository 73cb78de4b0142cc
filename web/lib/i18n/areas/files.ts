import { defineTexts } from "./define.ts";

/** Texts of the workspace's files area. */
export const filesTexts = defineTexts({
  ru: {},
  en: {},
});
