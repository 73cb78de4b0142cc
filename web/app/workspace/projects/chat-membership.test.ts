import { describe, expect, it } from "vitest";
import { chatBelongsToProject, chatsWithoutProject, projectForOpenedChat, type ChatRecord } from "./chat-membership.ts";
import { itemMenuPosition } from "./item-menu.ts";
import type { ProjectItem } from "./projects-store.ts";

const project = (id: string, dir: string): ProjectItem => ({ id, name: id, project_dir: dir, folder_path: "", created_at: "" });
const chat = (fields: Partial<ChatRecord>): ChatRecord => ({
  id: "t",
  title: "t",
  status: "done",
  project_id: null,
  project_dir: null,
  ...fields,
});

describe("chatBelongsToProject", () => {
  const app = project("p1", "/workspace/app");
  it.each([
    ["same project id", chat({ project_id: "p1" }), true],
    ["same folder", chat({ project_dir: "/workspace/app" }), true],
    ["numbered copy of the folder", chat({ project_dir: "/workspace/app-2" }), true],
    ["folder that only starts alike", chat({ project_dir: "/workspace/apple" }), false],
    ["sub-folder", chat({ project_dir: "/workspace/app/src" }), false],
    ["archived, though the id matches", chat({ project_id: "p1", archived: true }), false],
    ["other id and no folder", chat({ project_id: "p2" }), false],
  ])("%s", (_, record, expected) => {
    expect(chatBelongsToProject(record, app)).toBe(expected);
  });

  it("never matches on two empty folders", () => {
    expect(chatBelongsToProject(chat({ project_dir: "" }), project("p1", ""))).toBe(false);
  });

  it("groups chats of no project, archived ones left out, a chat of two projects in neither group", () => {
    const projects = [project("a", "/w/a"), project("b", "/w/a-1")];
    const chats = [
      chat({ id: "both", project_dir: "/w/a-1" }),
      chat({ id: "gone", project_dir: "/w/deleted" }),
      chat({ id: "hidden", project_dir: "/w/deleted", archived: true }),
    ];
    expect(chatsWithoutProject(chats, projects).map((c) => c.id)).toEqual(["gone"]);
  });
});

describe("projectForOpenedChat", () => {
  const projects = [project("empty", ""), project("a", "/w/a"), project("a2", "/w/a")];
  it.each([
    ["the first project with exactly that folder", "/w/a", "a"],
    ["none for a numbered copy, though the sidebar lists it there", "/w/a-2", null],
    ["none for a chat without a folder", "", null],
  ])("%s", (_, dir, expected) => {
    expect(projectForOpenedChat(chat({ project_dir: dir }), projects)?.id ?? null).toBe(expected);
  });
});

describe("itemMenuPosition", () => {
  const window = { width: 1000, height: 700 };
  it.each([
    ["stays at the pointer when it fits", { x: 100, y: 100 }, { x: 100, y: 100 }],
    ["moves left at the right edge", { x: 950, y: 100 }, { x: 810, y: 100 }],
    ["moves up at the bottom", { x: 100, y: 690 }, { x: 100, y: 550 }],
    ["both at the corner", { x: 999, y: 699 }, { x: 810, y: 550 }],
  ])("%s", (_, pointer, expected) => {
    expect(itemMenuPosition(pointer, window)).toEqual(expected);
  });

  it("never leaves the window's top-left in a window smaller than the menu", () => {
    expect(itemMenuPosition({ x: 50, y: 50 }, { width: 120, height: 100 })).toEqual({ x: 0, y: 0 });
  });
});
