import { defineTexts } from "./define.ts";

/** Texts of the workspace's files area. */
export const filesTexts = defineTexts({
  ru: {
    filesUnsaved: "Есть несохранённые изменения",
  },
  en: {
    filesUnsaved: "Unsaved changes",
  },
});
