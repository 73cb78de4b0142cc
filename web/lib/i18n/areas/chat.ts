import { defineTexts } from "./define.ts";

/** Texts of the workspace's chat area. */
export const chatTexts = defineTexts({
  ru: {},
  en: {},
});
