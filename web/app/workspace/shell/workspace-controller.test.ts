import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// The service as the controller sees it: the task list answers from `served`, everything else empty.
const served = { tasks: [] as Array<{ id: string; status: string }>, asked: [] as string[] };
vi.mock("../../../lib/api.ts", async (original) => {
  const real = await original<typeof import("../../../lib/api.ts")>();
  return {
    ...real,
    api: {
      get: async (path: string) => {
        served.asked.push(path);
        if (path === "/tasks") return served.tasks.map((t) => ({ ...t }));
        if (path === "/projects") return [{ id: "p1", name: "Первый", project_dir: "/workspace/p1", created_at: "" }];
        return {};
      },
    },
  };
});

const { createWorkspaceController } = await import("./workspace-controller.ts");

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem("quorix_token", "tok");
  served.tasks = [];
  served.asked = [];
});
afterEach(() => vi.useRealTimers());

describe("workspace controller", () => {
  it("signs out with the person's projects, chats, drafts and tasks gone, and other settings kept", async () => {
    const controller = createWorkspaceController({ desktop: true, navigate: () => {} });
    await controller.projects.load();
    for (const key of ["quorix_chat_history_p1", "quorix_chat_task_p1", "quorix_chat_draft_p1", "quorix_rag_mode_p1"]) localStorage.setItem(key, "x");
    localStorage.setItem("quorix_theme", "dark");
    controller.logout();
    expect(controller.projects.projects.value).toEqual([]);
    expect(controller.projects.currentId.value).toBeNull();
    expect(Object.keys(localStorage).sort()).toEqual(["quorix_theme"]);
    controller.dispose();
  });

  it("reads the task list again while a task is under way, and stops once none is", async () => {
    vi.useFakeTimers();
    const controller = createWorkspaceController({ desktop: false, navigate: () => {} });
    served.tasks = [{ id: "t1", status: "running" }];
    await controller.start();
    await vi.advanceTimersByTimeAsync(0);
    const reads = () => served.asked.filter((p) => p === "/tasks").length;
    expect(reads()).toBe(1);
    await vi.advanceTimersByTimeAsync(3000);
    expect(reads()).toBe(2);
    served.tasks = [{ id: "t1", status: "done" }];
    await vi.advanceTimersByTimeAsync(3000);
    expect(controller.state.tasks.value[0]!.status).toBe("done");
    await vi.advanceTimersByTimeAsync(9000);
    expect(reads()).toBe(3);
    controller.dispose();
  });
});
