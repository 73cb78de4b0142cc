import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

/** One request the chat sent: method, path, body and the idempotency key it carried. */
interface Sent {
  method: string;
  path: string;
  body: Record<string, unknown>;
  key?: string;
}
type Answer = (request: Sent) => Promise<unknown>;

// The service, played by the test: each request is recorded and answered by the first matching rule.
const service: { sent: Sent[]; rules: Array<[RegExp, Answer]> } = { sent: [], rules: [] };
const answer = (request: Sent) => {
  service.sent.push(request);
  const rule = service.rules.find(([pattern]) => pattern.test(request.method + " " + request.path));
  return rule ? rule[1](request) : Promise.resolve([]);
};
vi.mock("../../../lib/api.ts", async (original) => {
  const real = await original<typeof import("../../../lib/api.ts")>();
  return {
    ...real,
    api: {
      get: (path: string) => answer({ method: "GET", path, body: {} }),
      post: (path: string, body: Record<string, unknown> = {}, options: { idempotencyKey?: string } = {}) =>
        answer({ method: "POST", path, body, key: options.idempotencyKey }),
    },
    wsUrl: async () => {
      throw new Error("no stream in these tests");
    },
  };
});

const { ApiError } = await import("../../../lib/api.ts");
const { locale } = await import("../../../lib/i18n/index.ts");
const { createChatStore } = await import("./chat-store.ts");
type ChatStore = ReturnType<typeof createChatStore>;

const TASK = { id: "t9", title: "build it", status: "running", created_at: "2026-01-01T00:00:00Z", prompt: "build it" };
/** An answer the test gives when it chooses. */
function held<T>() {
  let give!: (value: T) => void;
  let fail!: (error: unknown) => void;
  const promise = new Promise<T>((resolve, reject) => ((give = resolve), (fail = reject)));
  return { promise, give, fail };
}

let store: ChatStore;
beforeEach(() => {
  localStorage.clear();
  service.sent = [];
  service.rules = [[/^GET \/tasks\/t9$/, async () => TASK]];
  store = createChatStore({
    projectDir: "", localDir: "", projectId: "p1", projectName: "One",
    command: () => {}, printLocalOutput: () => {}, openFile: () => {},
  });
  store.openProject("p1");
});
afterEach(() => {
  store.dispose();
  vi.useRealTimers();
});

const contents = () => store.messages.value.map((m) => m.content);
const type = (text: string) => {
  store.input.value = text;
  store.submit();
};
const posts = (path: string) => service.sent.filter((r) => r.method === "POST" && r.path === path);

describe("chat store: requests belong to their chat", () => {
  it("files a task made while another project was opened under the project it was typed in", async () => {
    const creation = held<unknown>();
    service.rules.unshift([/^POST \/tasks$/, () => creation.promise]);
    type("build it");
    expect(store.busy.value).toBe(true);
    store.openProject("p2");
    expect(store.busy.value).toBe(false);
    creation.give(TASK);
    await vi.waitFor(() => expect(localStorage.getItem("quorix_chat_task_p1")).toBe("t9"));
    expect(store.taskId.value).toBe("");
    expect(contents()).toEqual([]);
    const kept = JSON.parse(localStorage.getItem("quorix_chat_history_p1")!) as Array<{ content: string }>;
    expect(kept.map((m) => m.content)).toEqual(["build it", "🚀 Задача запущена: build it"]);
    store.openProject("p1");
    expect(store.taskId.value).toBe("t9");
  });

  it("keeps a reply to the chat it asked from when the person started a new chat meanwhile", async () => {
    const reply = held<unknown>();
    service.rules.unshift([/^POST \/chat$/, () => reply.promise], [/^GET \/models/, async () => ({})]);
    type("what is this?");
    store.newChat();
    reply.give({ content: "an answer", model: "m" });
    await new Promise((done) => setTimeout(done, 0));
    expect(contents()).toEqual(["✅ Начат новый чат"]);
  });
});

describe("chat store: nothing typed is lost or sent twice", () => {
  it("gives an unsent line back to the input with what was typed meanwhile, and sends no queued task", async () => {
    const creation = held<unknown>();
    service.rules.unshift([/^POST \/tasks$/, () => creation.promise]);
    type("build it");
    type("and add tests");
    expect(store.queue.value).toEqual(["and add tests"]);
    creation.fail(new ApiError("HTTP 500", { status: 500 }));
    await vi.waitFor(() => expect(store.busy.value).toBe(false));
    expect(store.input.value).toBe("build it\nand add tests");
    expect(posts("/tasks")).toHaveLength(1);
    expect(posts("/chat")).toHaveLength(0);
    expect(contents().at(-1)).toBe("⚠ Сообщение не отправлено — текст оставлен в поле ввода");
  });

  it("finds the task a lost answer made instead of making a second one", async () => {
    vi.useFakeTimers();
    service.rules.unshift(
      [/^POST \/tasks$/, async () => Promise.reject(new TypeError("Failed to fetch"))],
      [/^GET \/tasks\?/, async () => [{ ...TASK, created_at: new Date().toISOString() }]],
    );
    type("build it");
    await vi.advanceTimersByTimeAsync(1000);
    expect(store.taskId.value).toBe("t9");
    expect(posts("/tasks")).toHaveLength(1);
    expect(posts("/tasks")[0]!.key).toMatch(/.{8,}/);
    expect(store.input.value).toBe("");
  });
});

describe("chat store: decisions", () => {
  it("leaves the buttons with the error when a decision fails, and sends it again on the next press", async () => {
    const approval = { id: "a1", reason: "write a.py", agent: "coder", payload: { files: [] } };
    service.rules.unshift([/^GET \/approvals/, async () => [approval]]);
    localStorage.setItem("quorix_chat_task_p1", "t9");
    store.openProject("p1");
    await vi.waitFor(() => expect(store.messages.value.some((m) => m.confirmCmd === "approval:a1")).toBe(true));
    const ask = () => store.messages.value.find((m) => m.content.includes("write a.py"))!;
    service.rules.unshift([/^POST \/approvals\/a1\/decide$/, async () => Promise.reject(new ApiError("HTTP 500", { status: 500 }))]);
    await store.approve(ask());
    expect(ask()).toMatchObject({ confirmCmd: "approval:a1", decision: { sending: false, error: "Решение не отправлено — нажмите кнопку ещё раз. Причина: Сервис временно недоступен. Попробуйте чуть позже" } });
    expect(store.busy.value).toBe(false);
    service.rules.shift();
    await store.approve(ask());
    expect(ask().confirmCmd).toBeUndefined();
    expect(posts("/approvals/a1/decide").map((r) => r.body.decision)).toEqual(["approved", "approved"]);
  });
});

describe("chat store: notices follow a switch of language", () => {
  const bigFile = () => Object.defineProperty(new File(["x"], "big.bin"), "size", { value: 9_000_000 });
  const withTask = async () => {
    localStorage.setItem("quorix_chat_task_p1", "t9");
    store.openProject("p1");
    await vi.waitFor(() => expect(store.taskId.value).toBe("t9"));
  };
  it.each<{ case: string; act(): Promise<unknown>; ru: string[]; en: string[] }>([
    {
      case: "a file too large to attach",
      act: () => store.attach([bigFile()]),
      ru: ["⚠ big.bin: файл больше 8 МБ"],
      en: ["⚠ big.bin: file is larger than 8 MB"],
    },
    {
      case: "an uploaded file",
      act: async () => {
        service.rules.unshift([/^POST \/upload$/, async () => ({ path: "uploads/a.txt", size: 1 })], [/^POST \/tasks$/, () => new Promise(() => {})]);
        await store.attach([new File(["x"], "a.txt")]);
      },
      ru: ["📎 Файл: uploads/a.txt"],
      en: ["📎 File: uploads/a.txt"],
    },
    {
      case: "an upload the service could not take",
      act: async () => {
        service.rules.unshift([/^POST \/upload$/, async () => Promise.reject(new ApiError("internal_error", { status: 500 }))]);
        await store.attach([new File(["x"], "a.txt")]);
      },
      ru: ["⚠ Сервер недоступен — попробуйте загрузить файл позже"],
      en: ["⚠ The server is unavailable — try uploading the file later"],
    },
    {
      case: "a task the service failed to make, by its code",
      act: async () => {
        service.rules.unshift([/^POST \/tasks$/, async () => Promise.reject(new ApiError("internal_error", { status: 500 }))]);
        type("build it");
        await vi.waitFor(() => expect(store.busy.value).toBe(false));
      },
      ru: ["Сервис временно недоступен. Попробуйте чуть позже", "⚠ Сообщение не отправлено — текст оставлен в поле ввода"],
      en: ["The service is unavailable for a moment. Please try again shortly", "⚠ Message not sent — the text is back in the input"],
    },
    {
      case: "a stop the service refused",
      act: async () => {
        await withTask();
        service.rules.unshift([/^POST \/tasks\/t9\/cancel$/, async () => Promise.reject(new ApiError("HTTP 409", { status: 409 }))]);
        await store.stopTask();
      },
      ru: ["⚠ Не удалось остановить: Что-то пошло не так. Попробуйте ещё раз"],
      en: ["⚠ Could not stop: Something went wrong. Please try again"],
    },
    {
      case: "a resume the service rejected, and one it explained in its own words",
      act: async () => {
        await withTask();
        service.rules.unshift([/^POST \/tasks\/t9\/resume$/, async () => Promise.reject(new ApiError("bad", { status: 422 }))]);
        await store.resumeTask();
        service.rules[0] = [/^POST \/tasks\/t9\/resume$/, async () => Promise.reject(new ApiError("The task is not paused", { status: 409 }))];
        await store.resumeTask();
      },
      ru: ["⚠ Не удалось продолжить: Запрос отклонён сервером: проверьте корректность данных (сообщение не должно быть пустым).", "⚠ Не удалось продолжить: The task is not paused"],
      en: ["⚠ Could not resume: Request rejected by the server: check your input (the message must not be empty).", "⚠ Could not resume: The task is not paused"],
    },
  ])("$case", async ({ act, ru, en }) => {
    locale.value = "ru";
    await act();
    const said = () => store.visible.value.filter((m) => m.notice !== undefined && !m.notice.key.startsWith("task")).map((m) => m.content);
    await vi.waitFor(() => expect(said()).toEqual(ru));
    locale.value = "en";
    expect(said()).toEqual(en);
    // Kept by key, the notices read the same after the chat is read back from storage.
    store.openProject("p2");
    store.openProject("p1");
    expect(said()).toEqual(en);
    locale.value = "ru";
  });
});
