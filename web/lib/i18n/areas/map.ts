import { defineTexts } from "./define.ts";

/** Texts of the workspace's map area. */
export const mapTexts = defineTexts({
  ru: {},
  en: {},
});
