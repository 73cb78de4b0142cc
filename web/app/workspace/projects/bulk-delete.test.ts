import type { Task } from "@quorix/protocol";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { readStorage, writeStorage } from "../../../lib/storage/storage.ts";
import type { ProjectItem } from "./projects-store.ts";

const calls = vi.hoisted(() => ({ posts: [] as [string, unknown][], confirm: [] as string[], answer: true, fail: false }));
vi.mock("../../../lib/api.ts", async (original) => ({
  ...(await original<typeof import("../../../lib/api.ts")>()),
  api: {
    post: async (path: string, body: unknown) => {
      calls.posts.push([path, body]);
      if (calls.fail) throw new Error("HTTP 500");
      return { deleted_projects: 1, deleted_chats: 4 };
    },
  },
}));
vi.mock("../../../components/confirm-action.tsx", () => ({
  confirmAction: async (question: string) => {
    calls.confirm.push(question);
    return calls.answer;
  },
}));

const { bulkDelete, bulkDeleteCounts, splitSelection } = await import("./bulk-delete.ts");

const project = (id: string): ProjectItem => ({ id, name: id, project_dir: "/workspace/" + id, folder_path: "", created_at: "" });
const chat = (id: string, projectId: string | null, dir: string | null = null) =>
  ({ id, title: id, status: "done", project_id: projectId, project_dir: dir, archived: false }) as Task;

const PROJECTS = [project("alpha"), project("beta")];
const CHATS = [
  chat("a1", "alpha"),
  chat("a2", "alpha"),
  // Listed under alpha by its folder (a numbered copy), not by its id.
  chat("a3", null, "/workspace/alpha-2"),
  chat("b1", "beta"),
  chat("loose", null),
];

beforeEach(() => {
  calls.posts = [];
  calls.confirm = [];
  calls.answer = true;
  calls.fail = false;
});

describe("bulk delete counts", () => {
  it.each<[string, string[], { projects: number; chats: number }]>([
    ["one project with three chats and one other chat", ["p:alpha", "c:loose"], { projects: 1, chats: 4 }],
    ["a chat of a selected project counted once", ["p:alpha", "c:a1"], { projects: 1, chats: 3 }],
    ["two projects", ["p:alpha", "p:beta"], { projects: 2, chats: 4 }],
    ["chats only", ["c:b1", "c:loose"], { projects: 0, chats: 2 }],
    ["a project without chats", ["p:gone"], { projects: 1, chats: 0 }],
    ["the sidebar's spelled-out keys", ["project:alpha", "chat:loose"], { projects: 1, chats: 4 }],
  ])("%s", (_, keys, counts) => {
    expect(bulkDeleteCounts(splitSelection(keys), PROJECTS, CHATS)).toEqual(counts);
  });
});

describe("bulkDelete", () => {
  it("asks about every chat that goes but sends only the chats picked one by one", async () => {
    writeStorage("quorix_chat_history_alpha", "[]");
    writeStorage("quorix_chat_history_beta", "[]");
    expect(await bulkDelete(splitSelection(["p:alpha", "c:loose"]), PROJECTS, CHATS)).toBe(true);
    expect(calls.confirm).toEqual(["Удалить проекты (1) и чаты (4)? Это действие нельзя отменить."]);
    expect(calls.posts).toEqual([["/projects/bulk-delete", { project_ids: ["alpha"], chat_ids: ["loose"], with_chats: true }]]);
    expect([readStorage("quorix_chat_history_alpha"), readStorage("quorix_chat_history_beta")]).toEqual([null, "[]"]);
  });

  it.each([
    ["nothing is selected", [], true, false],
    ["the question is declined", ["c:loose"], false, false],
    ["the service fails", ["p:alpha"], true, true],
  ])("changes nothing when %s", async (_, keys, answer, fail) => {
    writeStorage("quorix_chat_history_alpha", "[]");
    calls.answer = answer;
    calls.fail = fail;
    expect(await bulkDelete(splitSelection(keys), PROJECTS, CHATS)).toBe(false);
    expect(readStorage("quorix_chat_history_alpha")).toBe("[]");
    if (keys.length === 0) expect(calls.confirm).toEqual([]);
  });
});
