import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render } from "@testing-library/preact";
import { createChatStore, type ChatStore } from "./chat-store.ts";
import { Composer } from "./composer.tsx";

let store: ChatStore;
let commands: Array<[string, string | undefined]>;

beforeEach(() => {
  localStorage.clear();
  commands = [];
  store = createChatStore({
    projectDir: "/workspace/demo",
    localDir: "",
    projectId: "p1",
    projectName: "Demo",
    command: (name, argument) => commands.push([name, argument]),
    printLocalOutput: () => {},
    openFile: () => {},
  });
  store.openProject("p1");
});
afterEach(() => {
  cleanup();
  store.dispose();
});

const area = () => document.querySelector("textarea.chat-input") as HTMLTextAreaElement;
const contents = () => store.messages.value.map((m) => m.content);

function paste(text: string) {
  const event = new Event("paste", { bubbles: true, cancelable: true }) as Event & { clipboardData: unknown };
  event.clipboardData = { getData: (type: string) => (type === "text/plain" ? text : "") };
  fireEvent(area(), event);
  return event.defaultPrevented;
}

describe("composer", () => {
  it("submits on Enter, but not with Shift or while an input method composes", async () => {
    render(<Composer store={store} />);
    fireEvent.input(area(), { target: { value: "/HELP me" } });
    fireEvent.keyDown(area(), { key: "Enter", shiftKey: true });
    fireEvent.keyDown(area(), { key: "Enter", isComposing: true });
    expect(commands).toEqual([]);
    fireEvent.keyDown(area(), { key: "Enter" });
    expect(commands).toEqual([["help", "me"]]);
    expect(contents()).toEqual(["✅ Команда /help me выполнена"]);
    expect(store.input.value).toBe("");
  });

  it("holds a long paste apart as a chip with a preview, and drops it on remove", async () => {
    render(<Composer store={store} />);
    expect(paste("short")).toBe(false);
    expect(paste("1\n2\n3\n4\n5\n6\n")).toBe(true);
    const chip = document.querySelector(".chat-chip-body")!;
    expect(chip.textContent).toBe("⧉ Вставленный текст · 6\u00a0строк");
    fireEvent.click(chip);
    await vi.waitFor(() => expect(document.querySelector(".chat-chip-preview")?.textContent).toBe("1\n2\n3\n4\n5\n6\n"));
    fireEvent.click(document.querySelector(".chat-chip-remove")!);
    await vi.waitFor(() => expect(document.querySelector(".chat-chip")).toBeNull());
    expect(store.pasted.value).toEqual([]);
  });

  it("cuts a long pasted block's preview at 3000 characters", async () => {
    render(<Composer store={store} />);
    paste("x".repeat(3001));
    fireEvent.click(document.querySelector(".chat-chip-body")!);
    await vi.waitFor(() => expect(document.querySelector(".chat-chip-preview")?.textContent).toBe("x".repeat(3000) + " …"));
  });

  it("recalls the latest typed message with ArrowUp in an empty input, skipping queued ones", async () => {
    store.chat.value = {
      settled: [
        { role: "user", content: "first task" },
        { role: "assistant", content: "ok" },
        { role: "user", content: "typed while busy", queued: true },
        { role: "user", content: "   " },
      ],
      live: null,
      ended: null,
    };
    render(<Composer store={store} />);
    fireEvent.keyDown(area(), { key: "ArrowUp", ctrlKey: true });
    expect(store.input.value).toBe("");
    fireEvent.keyDown(area(), { key: "ArrowUp" });
    expect(store.input.value).toBe("first task");
  });

  it("turns the knowledge switch on and keeps it for the project", async () => {
    render(<Composer store={store} />);
    fireEvent.click(document.querySelector('[role="switch"][aria-label="Поиск по проекту: ответы по файлам проекта"]')!);
    expect(localStorage.getItem("quorix_rag_mode_p1")).toBe("1");
    fireEvent.click(document.querySelector('[role="switch"][aria-label="Автовыполнение"]')!);
    expect(localStorage.getItem("quorix_auto_exec")).toBe("1");
  });
});
