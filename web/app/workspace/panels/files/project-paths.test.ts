import { describe, expect, it } from "vitest";
import { extensionOf, isIndexableFolder, serverPath, workspaceSubPath } from "./project-paths.ts";
import { editorLanguage, fileIconKind } from "./file-kinds.ts";

describe("workspace sub-path", () => {
  it.each([
    { folder: "/workspace/abc", sub: "abc" },
    { folder: "/workspace/abc/", sub: "abc/" },
    { folder: "/workspace/a/b", sub: "a/b" },
    { folder: "/workspace", sub: "" },
    { folder: "/workspaces/abc", sub: "" },
    { folder: "/home/me/abc", sub: "" },
    { folder: "", sub: "" },
  ])("$folder gives '$sub'", ({ folder, sub }) => {
    expect(workspaceSubPath(folder)).toBe(sub);
  });

  it.each([
    { sub: "abc", tree: "src/main.py", server: "abc/src/main.py" },
    { sub: "", tree: "src/main.py", server: "src/main.py" },
  ])("server path of $tree under '$sub'", ({ sub, tree, server }) => {
    expect(serverPath(sub, tree)).toBe(server);
  });

  it.each([
    { folder: "", ok: false },
    { folder: "/workspace", ok: false },
    { folder: "/workspace/abc", ok: true },
    { folder: "/home/me/app", ok: true },
  ])("indexing $folder: $ok", ({ folder, ok }) => {
    expect(isIndexableFolder(folder)).toBe(ok);
  });
});

describe("file kinds", () => {
  it.each([
    { path: "src/App.TSX", ext: "tsx", icon: "ts", language: "tsx" },
    { path: "a.ts", ext: "ts", icon: "ts", language: "typescript" },
    { path: "a.cjs", ext: "cjs", icon: "other", language: "javascript" },
    { path: "a.mjs", ext: "mjs", icon: "js", language: "javascript" },
    { path: "view.vue", ext: "vue", icon: "other", language: "html" },
    { path: "logo.svg", ext: "svg", icon: "image", language: "html" },
    { path: "styles/a.less", ext: "less", icon: "other", language: "css" },
    { path: "notes.markdown", ext: "markdown", icon: "md", language: "markdown" },
    { path: ".env", ext: "env", icon: "config", language: "plain" },
    { path: "Makefile", ext: "makefile", icon: "other", language: "plain" },
    { path: "src.d/constructor", ext: "constructor", icon: "other", language: "plain" },
    { path: "dir.py/readme", ext: "readme", icon: "other", language: "plain" },
    { path: "run.sh", ext: "sh", icon: "shell", language: "plain" },
  ])("$path", ({ path, ext, icon, language }) => {
    expect(extensionOf(path.slice(path.lastIndexOf("/") + 1))).toBe(ext);
    expect(fileIconKind(path)).toBe(icon);
    expect(editorLanguage(path)).toBe(language);
  });
});
