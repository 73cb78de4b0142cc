/**
 * The highlighting languages, each loaded the first time a file needs it, so opening a Python
 * file does not bring the HTML parser along.
 */
import type { Extension } from "@codemirror/state";
import type { EditorLanguage } from "./file-kinds.ts";

const LOADERS: Readonly<Record<EditorLanguage, () => Promise<Extension>>> = {
  typescript: () => import("@codemirror/lang-javascript").then((m) => m.javascript({ typescript: true })),
  tsx: () => import("@codemirror/lang-javascript").then((m) => m.javascript({ typescript: true, jsx: true })),
  jsx: () => import("@codemirror/lang-javascript").then((m) => m.javascript({ jsx: true })),
  javascript: () => import("@codemirror/lang-javascript").then((m) => m.javascript()),
  python: () => import("@codemirror/lang-python").then((m) => m.python()),
  html: () => import("@codemirror/lang-html").then((m) => m.html()),
  css: () => import("@codemirror/lang-css").then((m) => m.css()),
  json: () => import("@codemirror/lang-json").then((m) => m.json()),
  markdown: () => import("@codemirror/lang-markdown").then((m) => m.markdown()),
  plain: () => Promise.resolve([]),
};

/** The language's extension; plain text when its code cannot be loaded. */
export function loadLanguage(language: EditorLanguage): Promise<Extension> {
  return LOADERS[language]().catch((error: unknown) => {
    console.warn("[quorix] highlighting failed to load:", language, error);
    return [];
  });
}
