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

async function openPanel(projectDir = "/workspace/shop") {
  const onClose = vi.fn();
  const onPendingConsumed = vi.fn(() => (pendingTerminalCommand.value = null));
  const view = render(<TerminalPanel projectDir={projectDir} onClose={onClose} onPendingConsumed={onPendingConsumed} />);
  await act(settle);
  return { view, onClose, onPendingConsumed };
}

async function connect(socket = FakeSocket.last) {
  await act(() => {
    socket.accept();
    socket.frame("ready", { shell: "bash", cwd: "/workspace/shop" });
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
    expect(screen.getByTitle("/workspace/shop").textContent).toBe("/workspace/shop");
    await connect();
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
