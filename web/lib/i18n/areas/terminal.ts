import { defineTexts } from "./define.ts";

/** Texts of the workspace's terminal area. */
export const terminalTexts = defineTexts({
  ru: {
    termStopHint: "Ctrl+C",
    termCopied: "Скопировано",
  },
  en: {
    termStopHint: "Ctrl+C",
    termCopied: "Copied",
  },
});
