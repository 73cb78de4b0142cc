import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { locale } from "../../../../lib/i18n/index.ts";
import { pendingTerminalCommand, terminalPrint, terminalSend } from "../../shell/terminal-link.ts";
import { FakeSocket, fakeWidgetLoader, settle } from "./terminal.testing.ts";

const widgets = vi.hoisted(() => ({ current: null as null | ReturnType<typeof import("./terminal.testing.ts").fakeWidgetLoader> }));
vi.mock("./widget.ts", async (original) => ({
  ...(await original<typeof import("./widget.ts")>()),
  loadXtermWidget: () => widgets.current!.load(),
}));
vi.mock("../../../../lib/api.ts", async (original) => ({
  ...(await original<typeof import("../../../../lib/api.ts")>()),
  wsUrl: async (path: string) => "ws://service" + path,
}));

const { TerminalPanel } = await import("./index.ts");

beforeEach(() => {
  vi.useFakeTimers();
  FakeSocket.reset();
  widgets.current = fakeWidgetLoader();
  vi.stubGlobal("WebSocket", FakeSocket);
});
afterEach(() => {
  cleanup();
  pendingTerminalCommand.value = null;
  locale.value = "ru";
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

async function openPanel(projectDir = "/workspace/shop", localDir = "") {
  const onClose = vi.fn();
  const onPendingConsumed = vi.fn(() => (pendingTerminalCommand.value = null));
  const view = render(<TerminalPanel projectDir={projectDir} localDir={localDir} onClose={onClose} onPendingConsumed={onPendingConsumed} />);
  await act(settle);
  return { view, onClose, onPendingConsumed };
}

async function connect(socket = FakeSocket.last, cwd = "/workspace/shop") {
  await act(() => {
    socket.accept();
    socket.frame("ready", { shell: "bash", cwd });
  });
}

describe("terminal panel", () => {
  it("registers its send and print functions while open and withdraws them on closing", async () => {
    const { view } = await openPanel();
    await connect();
    expect(terminalSend.value).toBeTypeOf("function");
    terminalSend.value!("ls");
    terminalPrint.value!("\x1b[36mlocal output\x1b[0m\r\n");
    expect(FakeSocket.last.typed()).toEqual(["ls\n"]);
    expect(widgets.current!.widgets[0]!.text()).toContain("\x1b[36mlocal output\x1b[0m\r\n");
    act(() => view.unmount());
    expect(terminalSend.value).toBeNull();
    expect(terminalPrint.value).toBeNull();
    expect(widgets.current!.widgets[0]!.disposed).toBe(true);
    expect(FakeSocket.last.closedByClient).toBe(true);
  });

  it("types the command that opened it once connected, and tells the shell it was consumed", async () => {
    pendingTerminalCommand.value = "npm test";
    const { onPendingConsumed } = await openPanel();
    await act(() => void vi.advanceTimersByTime(700));
    expect(onPendingConsumed).toHaveBeenCalledTimes(1);
    expect(FakeSocket.last.typed()).toEqual([]);
    await connect();
    expect(FakeSocket.last.typed()).toEqual(["npm test\n"]);
  });

  it("shows the connection in its chip, the folder, and the limit bar after a limit frame", async () => {
    await openPanel();
    expect(screen.getByRole("status").textContent).toBe("Переподключение…");
    expect(screen.getByTitle("Папка на сервере: /workspace/shop").textContent).toBe("/workspace/shop");
    // The header names the folder the shell reports, the one its prompt shows.
    await act(() => {
      FakeSocket.last.accept();
      FakeSocket.last.frame("ready", { shell: "bash", cwd: "/workspace/shop", folder: "/srv/users/u1/shop" });
    });
    expect(screen.getByTitle("Папка на сервере: /srv/users/u1/shop").textContent).toBe("/srv/users/u1/shop");
    expect(screen.getByRole("status").textContent).toBe("Подключено");
    expect(screen.queryByText("Лимит исчерпан — работа продолжится автоматически")).toBeNull();
    await act(() => FakeSocket.last.frame("limit", { message: "limit" }));
    expect(screen.getByText("Лимит исчерпан — работа продолжится автоматически")).toBeTruthy();
  });

  it("sends Ctrl+C from the stop button and opens on /workspace without a project folder", async () => {
    await openPanel("");
    expect(FakeSocket.last.url).toBe("ws://service/ws/terminal?cwd=%2Fworkspace");
    await connect();
    fireEvent.click(screen.getByRole("button", { name: "Остановить" }));
    expect(FakeSocket.last.typed()).toEqual(["\x03"]);
  });

  it("builds a fresh terminal when the language changes", async () => {
    await openPanel();
    await connect();
    const first = FakeSocket.last;
    await act(() => {
      locale.value = "en";
    });
    await act(settle);
    expect(first.closedByClient).toBe(true);
    expect(FakeSocket.opened).toHaveLength(2);
    expect(widgets.current!.widgets[0]!.disposed).toBe(true);
    expect(screen.getByRole("status").textContent).toBe("Reconnecting…");
    // The chat's send function survives the rebuild and reaches the new shell.
    await connect();
    terminalSend.value!("pwd");
    expect(FakeSocket.last.typed()).toEqual(["pwd\n"]);
  });

  it("opens more terminals as tabs, each its own shell, with the chat and the keys going to the tab in front", async () => {
    await openPanel();
    await connect();
    const first = FakeSocket.last;
    fireEvent.click(screen.getByRole("button", { name: "Новый терминал" }));
    await act(settle);
    const second = FakeSocket.last;
    expect(second.url).toBe("ws://service/ws/terminal?cwd=%2Fworkspace%2Fshop&tab=2");
    expect(screen.getByRole("tab", { name: "Терминал 2" }).getAttribute("aria-selected")).toBe("true");
    expect(screen.getByRole("status").textContent).toBe("Переподключение…");
    await connect(second);
    terminalSend.value!("make");
    fireEvent.click(screen.getByRole("button", { name: "Стрелка вверх" }));
    expect(second.typed()).toEqual(["make\n", "\x1b[A"]);
    expect(first.typed()).toEqual([]);

    fireEvent.click(screen.getByRole("tab", { name: "Терминал 1" }));
    terminalSend.value!("ls");
    expect(first.typed()).toEqual(["ls\n"]);
    // Closing the tab in front ends its socket and brings its neighbour forward; the last tab stays.
    fireEvent.click(screen.getByRole("button", { name: "Закрыть терминал 1" }));
    await act(settle);
    expect(first.closedByClient).toBe(true);
    expect(second.closedByClient).toBe(false);
    expect(screen.getByRole("tab", { name: "Терминал 2" }).getAttribute("aria-selected")).toBe("true");
    expect(screen.queryByRole("button", { name: "Закрыть терминал 2" })).toBeNull();
    // A new tab takes the smallest free number, so it finds that number's shell again.
    fireEvent.click(screen.getByRole("button", { name: "Новый терминал" }));
    await act(settle);
    expect(FakeSocket.last.url).toBe("ws://service/ws/terminal?cwd=%2Fworkspace%2Fshop");
  });

  it.each([
    { localDir: "", cwd: "/workspace/shop", note: null },
    { localDir: "/home/ann/shop", cwd: "/workspace", note: "Терминал работает в песочнице на сервере QUORIX, а не на этом компьютере: команды в нём не меняют локальную папку проекта." },
    { localDir: "/home/ann/shop", cwd: "/home/ann/shop", note: "Сервер QUORIX запущен на этом компьютере, поэтому терминал открыт прямо в папке проекта." },
  ])("for the local folder '$localDir' with the shell in $cwd says where it runs", async ({ localDir, cwd, note }) => {
    await openPanel(localDir || "/workspace/shop", localDir);
    await connect(FakeSocket.last, cwd);
    expect(document.querySelector(".term-where")?.textContent ?? null).toBe(note);
    expect(widgets.current!.widgets[0]!.text()).toMatch(/^Песочница QUORIX: подключение…\r\n/);
  });

  it("lets Escape in the terminal area reach the terminal instead of closing the panel", async () => {
    const { onClose } = await openPanel();
    const area = document.querySelector<HTMLElement>("[data-terminal]")!;
    area.tabIndex = 0;
    area.focus();
    fireEvent.keyDown(area, { key: "Escape" });
    expect(onClose).not.toHaveBeenCalled();
    screen.getByRole("button", { name: "Остановить" }).focus();
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
