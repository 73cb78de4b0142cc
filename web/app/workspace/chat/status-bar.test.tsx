import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, render, screen } from "@testing-library/preact";

// No service in these tests: requests stay unanswered, so the connection never counts as lost.
vi.stubGlobal("fetch", () => new Promise(() => {}));

const { createChatStore } = await import("./chat-store.ts");
const { newLiveTask } = await import("./chat-reducer.ts");
const { StatusBar } = await import("./status-bar.tsx");
type ChatStore = ReturnType<typeof createChatStore>;

let store: ChatStore;
beforeEach(() => {
  localStorage.clear();
  store = createChatStore({
    projectDir: "", localDir: "", projectId: "p1", projectName: "One",
    command: () => {}, printLocalOutput: () => {}, openFile: () => {},
  });
  store.openProject("p1");
});
afterEach(() => {
  cleanup();
  store.dispose();
});

describe("status bar", () => {
  it.each([
    { name: "working", status: "running", lost: false, line: "Агенты работают…", resume: false },
    { name: "the stream lost", status: "running", lost: true, line: "Нет связи с сервером — переподключаемся…", resume: false },
    { name: "paused", status: "paused_limit", lost: false, line: "Задача на паузе", resume: true },
  ])("says what is going on: $name", ({ status, lost, line, resume }) => {
    store.chat.value = { settled: [], live: newLiveTask("t1", { status }), ended: null };
    store.streamLost.value = lost;
    const { container } = render(<StatusBar store={store} />);
    expect(container.querySelector(".chat-status-line")!.textContent).toBe(line);
    expect(screen.queryByRole("button", { name: "▶ Продолжить" }) !== null).toBe(resume);
  });

  it("offers to run a failed task's request again once nothing is followed", () => {
    store.chat.value = { settled: [], live: null, ended: { id: "t1", status: "failed", prompt: "build it" } };
    render(<StatusBar store={store} />);
    expect(screen.getByRole("button", { name: "↻ Запустить снова" })).toBeTruthy();
  });
});
