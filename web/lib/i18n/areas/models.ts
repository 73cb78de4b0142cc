import { defineTexts } from "./define.ts";

/** Texts of the workspace's models area. */
export const modelsTexts = defineTexts({
  ru: {},
  en: {},
});
