import { describe, expect, it } from "vitest";
import type { Preset } from "@quorix/protocol";
import { folderFromFileList, projectRequest, type NewProjectInput } from "./create-project.ts";

const preset: Preset = { slug: "fastapi", name_ru: "FastAPI сервис", name_en: "FastAPI service", description: "", files_count: 5 };
const input = (fields: Partial<NewProjectInput>): NewProjectInput => ({
  name: "",
  folder: "",
  preset: null,
  desktop: false,
  locale: "ru",
  ...fields,
});

describe("projectRequest", () => {
  it.each([
    ["a preset with a typed name, trimmed", input({ preset, name: "  Мой API " }), "/projects/from-preset", { preset_slug: "fastapi", name: "Мой API" }],
    ["a preset without a name, in Russian", input({ preset }), "/projects/from-preset", { preset_slug: "fastapi", name: "FastAPI сервис" }],
    ["a preset without a name, in English", input({ preset, locale: "en" }), "/projects/from-preset", { preset_slug: "fastapi", name: "FastAPI service" }],
    ["a preset with no names at all", input({ preset: { ...preset, name_ru: "" } }), "/projects/from-preset", { preset_slug: "fastapi", name: "fastapi" }],
    ["a preset wins over a folder", input({ preset, folder: "/home/me/app", desktop: true }), "/projects/from-preset", { preset_slug: "fastapi", name: "FastAPI сервис" }],
    ["a local folder on the desktop, name as typed", input({ name: " app ", folder: "/home/me/app", desktop: true }), "/projects", { name: " app ", folder_path: "/home/me/app", local: true }],
    ["a Windows folder on the desktop", input({ name: "w", folder: "C:\\Users\\me\\w", desktop: true }), "/projects", { name: "w", folder_path: "C:\\Users\\me\\w", local: true }],
    ["no folder on the desktop: a server project", input({ name: "s", desktop: true }), "/projects", { name: "s", folder_path: "" }],
    ["a browser's bare folder name", input({ name: "b", folder: "my-app" }), "/projects", { name: "b", folder_path: "my-app" }],
    ["an absolute path in a browser is not local", input({ name: "b", folder: "/home/me/app" }), "/projects", { name: "b", folder_path: "/home/me/app" }],
  ])("%s", (_, given, path, body) => {
    expect(projectRequest(given)).toEqual({ path, body });
  });
});

describe("folderFromFileList", () => {
  const file = (name: string, relative: string) => Object.assign(new File([""], name), { webkitRelativePath: relative });
  it.each([
    ["the first segment of the relative path", [file("a.py", "proj/src/a.py")], "proj"],
    ["the file's name without a relative path", [file("a.py", "")], "a.py"],
    ["nothing for an empty pick", [], ""],
  ])("%s", (_, files, expected) => {
    expect(folderFromFileList(files)).toBe(expected);
  });
});
