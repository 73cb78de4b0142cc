import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// The service, played by the test: requests are recorded and answered by the first matching rule.
const sent: Array<{ method: string; path: string; body: Record<string, unknown> }> = [];
const rules: Array<[RegExp, () => Promise<unknown>]> = [];
const answer = (method: string, path: string, body: Record<string, unknown>) => {
  sent.push({ method, path, body });
  const rule = rules.find(([pattern]) => pattern.test(method + " " + path));
  return rule ? rule[1]() : Promise.resolve([]);
};
vi.mock("../../../lib/api.ts", async (original) => {
  const real = await original<typeof import("../../../lib/api.ts")>();
  return {
    ...real,
    api: {
      get: (path: string) => answer("GET", path, {}),
      post: (path: string, body: Record<string, unknown> = {}) => answer("POST", path, body),
    },
    wsUrl: async () => {
      throw new Error("no stream in these tests");
    },
  };
});

const { createChatStore } = await import("./chat-store.ts");
const { toastStore } = await import("../../../components/toast-store.ts");
const { chooseAgent } = await import("./agent-choice.ts");

const TASK = { id: "t9", title: "build it", status: "running", created_at: "2026-01-01T00:00:00Z", prompt: "build it" };

let store: ReturnType<typeof createChatStore>;
let opened: Array<[string, string | undefined]>;

beforeEach(() => {
  localStorage.clear();
  sent.length = 0;
  rules.length = 0;
  rules.push([/^GET \/tasks\/t9$/, async () => TASK]);
  opened = [];
  store = createChatStore({
    projectDir: "", localDir: "", projectId: "p1", projectName: "One",
    command: (name, argument) => opened.push([name, argument]), printLocalOutput: () => {}, openFile: () => {},
  });
  store.openProject("p1");
});
afterEach(() => {
  store.dispose();
  chooseAgent(null);
  for (const toast of toastStore.toasts.value) toastStore.dismiss(toast.id);
});

const typed = (line: string) => {
  store.input.value = line;
  store.submit();
};
const contents = () => store.messages.value.map((m) => m.content);
const stored = () => JSON.parse(localStorage.getItem("quorix_chat_history_p1") ?? "[]").map((m: { content: string }) => m.content);
const undoToast = () => toastStore.toasts.value.find((toast) => toast.actionLabel === "Вернуть");

describe("chat commands", () => {
  it.each(["/help", "/terminal", "/editor src/a.py", "/search", "/ZEN"])("%s leaves no line in the chat", (line) => {
    store.chat.value = { settled: [{ role: "user", content: "hello" }], live: null, ended: null };
    typed(line);
    expect(contents()).toEqual(["hello"]);
  });

  it("clears the chat with a toast whose Undo brings the messages and the followed task back, on screen and in storage", async () => {
    store.chat.value = { settled: [{ role: "user", content: "first" }, { role: "assistant", content: "answer" }], live: null, ended: null };
    localStorage.setItem("quorix_chat_task_p1", "t9");
    store.openProject("p1");
    await vi.waitFor(() => expect(store.taskId.value).toBe("t9"));
    typed("/clear");
    expect(contents()).toEqual([]);
    expect(store.taskId.value).toBe("");
    expect(stored()).toEqual([]);
    expect(localStorage.getItem("quorix_chat_task_p1")).toBeNull();

    const toast = undoToast()!;
    expect(toast.text).toBe("Чат очищен");
    toast.action!();
    expect(contents()).toEqual(["first", "answer"]);
    expect(store.taskId.value).toBe("t9");
    expect(stored()).toEqual(["first", "answer"]);
    expect(localStorage.getItem("quorix_chat_task_p1")).toBe("t9");
  });

  it("leaves a chat alone once something new was said in it after the clear", () => {
    store.chat.value = { settled: [{ role: "user", content: "old" }], live: null, ended: null };
    typed("/clear");
    const toast = undoToast()!;
    store.notice("new line");
    toast.action!();
    expect(contents()).toEqual(["new line"]);
  });

  it("offers no undo for a chat that was empty already", () => {
    typed("/clear");
    expect(undoToast()).toBeUndefined();
  });
});

describe("the chosen agent", () => {
  it("goes with a new task's request, and is left out once the choice is automatic again", async () => {
    rules.unshift([/^POST \/tasks$/, async () => TASK]);
    chooseAgent({ id: "python-dev", name_ru: "Python-разработчик", name_en: "Python developer" });
    typed("build it");
    await vi.waitFor(() => expect(sent.some((r) => r.path === "/tasks")).toBe(true));
    expect(sent.find((r) => r.path === "/tasks")!.body.agent).toBe("python-dev");

    typed("/clear");
    sent.length = 0;
    chooseAgent(null);
    typed("build more");
    await vi.waitFor(() => expect(sent.some((r) => r.path === "/tasks")).toBe(true));
    expect("agent" in sent.find((r) => r.path === "/tasks")!.body).toBe(false);
  });
});
