/**
 * What a file's name says about it: the icon the tree and quick open draw, and the highlighting
 * language the editor loads. Both go by the text after the last "." of the name.
 */
import { baseName, extensionOf } from "./project-paths.ts";

export type FileIconKind = "ts" | "js" | "py" | "json" | "md" | "css" | "html" | "image" | "config" | "shell" | "text" | "other";

const ICON_KINDS: Readonly<Record<string, FileIconKind>> = {
  ts: "ts", tsx: "ts",
  js: "js", jsx: "js", mjs: "js",
  py: "py",
  json: "json",
  md: "md", markdown: "md",
  css: "css", scss: "css",
  html: "html", htm: "html",
  png: "image", jpg: "image", jpeg: "image", gif: "image", svg: "image", webp: "image", ico: "image",
  yml: "config", yaml: "config", toml: "config", ini: "config", env: "config", cfg: "config",
  sh: "shell", bash: "shell",
  txt: "text", log: "text",
};

export type EditorLanguage = "typescript" | "tsx" | "jsx" | "javascript" | "python" | "html" | "css" | "json" | "markdown" | "plain";

const LANGUAGES: Readonly<Record<string, EditorLanguage>> = {
  ts: "typescript",
  tsx: "tsx",
  jsx: "jsx",
  js: "javascript", mjs: "javascript", cjs: "javascript",
  py: "python",
  html: "html", htm: "html", vue: "html", svelte: "html", xml: "html", svg: "html",
  css: "css", scss: "css", less: "css",
  json: "json",
  md: "markdown", markdown: "markdown",
};

// Own-property lookups only: a file called "constructor" or "toString" is plain text.
function lookup<T>(table: Readonly<Record<string, T>>, path: string): T | undefined {
  const ext = extensionOf(baseName(path));
  return Object.prototype.hasOwnProperty.call(table, ext) ? table[ext] : undefined;
}

export function fileIconKind(path: string): FileIconKind {
  return lookup(ICON_KINDS, path) ?? "other";
}

export function editorLanguage(path: string): EditorLanguage {
  return lookup(LANGUAGES, path) ?? "plain";
}
