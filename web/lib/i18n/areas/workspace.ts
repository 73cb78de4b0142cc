import { defineTexts } from "./define.ts";

/** Texts of the workspace's workspace area. */
export const workspaceTexts = defineTexts({
  ru: {},
  en: {},
});
