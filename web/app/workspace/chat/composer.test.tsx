import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render } from "@testing-library/preact";
import { locale } from "../../../lib/i18n/index.ts";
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
  locale.value = "ru";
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
    // The command shows its panel; the chat gets no line of its own for it.
    expect(contents()).toEqual([]);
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

describe("the command list", () => {
  const rows = () => [...document.querySelectorAll(".chat-cmd-row")];
  const names = () => rows().map((row) => row.querySelector(".chat-cmd-name")!.textContent);
  const highlighted = () => document.querySelector(".chat-cmd-row-on .chat-cmd-name")?.textContent ?? null;
  const typeText = (value: string) => fireEvent.input(area(), { target: { value } });
  const key = (name: string, extra: Record<string, unknown> = {}) => fireEvent.keyDown(area(), { key: name, ...extra });

  it("opens on a bare slash with every command, its description and its key, and Enter there runs nothing", () => {
    render(<Composer store={store} />);
    typeText("/");
    expect(names()).toEqual(["/help", "/search", "/editor <путь к файлу>", "/terminal", "/agents", "/create", "/timeline", "/new", "/clear", "/zen", "/referral"]);
    const terminal = rows().find((row) => row.textContent!.startsWith("/terminal"))!;
    expect(terminal.querySelector(".chat-cmd-desc")!.textContent).toBe("Открыть терминал");
    expect(terminal.querySelector(".chat-cmd-key")!.textContent).toBe("Ctrl+`");
    expect(highlighted()).toBeNull();
    key("Enter");
    expect(commands).toEqual([]);
    expect(contents()).toEqual([]);
    expect(store.input.value).toBe("/");
    expect(area().getAttribute("aria-controls")).toBe("chat-command-list");
  });

  it.each([
    { typed: "/te", lang: "ru", shown: ["/terminal"] },
    { typed: "/T", lang: "ru", shown: ["/terminal", "/timeline"] },
    { typed: "/терм", lang: "en", shown: ["/terminal"] },
    { typed: "/focus", lang: "ru", shown: ["/zen"] },
  ] as const)("filters $typed by name first, then by what the commands do in either language", ({ typed, lang, shown }) => {
    locale.value = lang;
    render(<Composer store={store} />);
    typeText(typed);
    expect(names()).toEqual(shown);
    expect(highlighted()).toBe(shown[0]);
  });

  it.each(["/projects", "/usr/bin", "/help me", "/te\nmore"])("stays closed for %s, which is no command name being typed", (typed) => {
    render(<Composer store={store} />);
    typeText(typed);
    expect(rows()).toEqual([]);
  });

  it("moves with the arrows around both ends and runs the highlighted command with Enter", () => {
    render(<Composer store={store} />);
    typeText("/");
    key("ArrowUp");
    expect(highlighted()).toBe("/referral");
    key("ArrowDown");
    key("ArrowDown");
    expect(highlighted()).toBe("/search");
    key("ArrowDown");
    key("ArrowDown");
    key("Enter");
    expect(commands).toEqual([["terminal", ""]]);
    expect(store.input.value).toBe("");
    expect(rows()).toEqual([]);
  });

  it("completes with Tab, leaving room for an argument, and the argument is sent with the command", () => {
    render(<Composer store={store} />);
    typeText("/ed");
    key("Tab");
    expect(store.input.value).toBe("/editor ");
    expect(commands).toEqual([]);
    typeText("/editor src/app.py");
    key("Enter");
    expect(commands).toEqual([["editor", "src/app.py"]]);
  });

  it("runs a command whose name was typed out in full with Enter, though it could take an argument", () => {
    render(<Composer store={store} />);
    typeText("/edi");
    key("Enter");
    expect(store.input.value).toBe("/editor ");
    expect(commands).toEqual([]);
    typeText("/Editor");
    key("Enter");
    expect(commands).toEqual([["editor", ""]]);
  });

  it("works from the list itself when the focus is there, and Escape there hands the focus back", () => {
    render(<Composer store={store} />);
    typeText("/");
    const list = document.querySelector<HTMLElement>("#chat-command-list")!;
    fireEvent.keyDown(list, { key: "ArrowDown" });
    expect(highlighted()).toBe("/help");
    fireEvent.keyDown(list, { key: "Escape" });
    expect(rows()).toEqual([]);
    expect(document.activeElement).toBe(area());
    typeText("/ti");
    fireEvent.keyDown(document.querySelector("#chat-command-list")!, { key: "Enter" });
    expect(commands).toEqual([["timeline", ""]]);
  });

  it("runs a clicked command, and Escape closes the list for the text it was opened for", () => {
    render(<Composer store={store} />);
    typeText("/");
    key("Escape");
    expect(rows()).toEqual([]);
    expect(store.input.value).toBe("/");
    // Enter on the bare slash brings the list back instead of sending it.
    key("Enter");
    expect(contents()).toEqual([]);
    fireEvent.click(rows().find((row) => row.textContent!.startsWith("/agents"))!);
    expect(commands).toEqual([["agents", ""]]);
  });
});

describe("project search mode", () => {
  it.each([
    { lang: "ru", chip: "Поиск по проекту", placeholder: "Спросите о файлах проекта… (Esc — выйти из поиска)" },
    { lang: "en", chip: "Project search", placeholder: "Ask about the project's files… (Esc leaves search)" },
  ] as const)("is named in the composer while on ($lang), and Escape ends it", ({ lang, chip, placeholder }) => {
    locale.value = lang;
    render(<Composer store={store} />);
    expect(document.querySelector(".chat-mode-chip")).toBeNull();
    fireEvent.input(area(), { target: { value: "/search" } });
    fireEvent.keyDown(area(), { key: "Enter" });
    expect(contents()).toEqual([]);
    expect(document.querySelector(".chat-mode-chip")!.textContent).toBe(chip);
    expect(area().placeholder).toBe(placeholder);
    fireEvent.keyDown(area(), { key: "Escape" });
    expect(store.knowledgeMode.value).toBe(false);
    expect(localStorage.getItem("quorix_rag_mode_p1")).toBe("0");
    expect(document.querySelector(".chat-mode-chip")).toBeNull();
  });

  it("ends with a click on the chip's cross; Escape that closed the command list leaves it on", () => {
    store.setKnowledgeMode(true);
    render(<Composer store={store} />);
    fireEvent.input(area(), { target: { value: "/" } });
    fireEvent.keyDown(area(), { key: "Escape" });
    expect(store.knowledgeMode.value).toBe(true);
    fireEvent.click(document.querySelector(".chat-mode-chip button")!);
    expect(store.knowledgeMode.value).toBe(false);
  });
});
