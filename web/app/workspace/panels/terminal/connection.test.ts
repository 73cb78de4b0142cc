import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { HELD_INPUT_LIMIT, TerminalConnection, type ConnectionOptions } from "./connection.ts";
import { FakeSocket, fakeWidgetLoader, settle } from "./terminal.testing.ts";

const RECONNECTING = "\r\n\x1b[2mReconnecting…\x1b[0m\r\n";
const texts = {
  connecting: "Sandbox: connecting…",
  terminalReady: "Connected",
  replayLabel: "— previous output —",
  reconnecting: "Reconnecting…",
  connectionLost: "Connection lost",
  inputHeld: "Input held",
  inputDropped: "Input dropped",
  newShell: "New shell",
  heldDiscarded: "Held input discarded",
};

let connection: TerminalConnection | null = null;

beforeEach(() => {
  vi.useFakeTimers();
  FakeSocket.reset();
});
afterEach(() => {
  connection?.dispose();
  connection = null;
  vi.useRealTimers();
});

/** A started terminal whose widget and socket are fakes; `tickets` counts the ticket requests. */
async function startTerminal(options: Partial<ConnectionOptions> = {}) {
  const loader = fakeWidgetLoader();
  const urls: string[] = [];
  connection = new TerminalConnection({
    folder: "/workspace/my app",
    area: document.createElement("div"),
    texts,
    loadWidget: loader.load,
    socketUrl: async (path) => {
      urls.push(path);
      return "ws://service" + path + "&ticket=t" + urls.length;
    },
    openSocket: (url) => new FakeSocket(url),
    colours: () => ({ background: "#000", foreground: "#fff", cursor: "#7fb8e8" }),
    ...options,
  });
  connection.start();
  await settle();
  return { connection, widget: () => loader.widgets[0]!, loader, urls };
}

/** Advances the clock and lets the reconnection's awaited steps run. */
async function wait(ms: number): Promise<void> {
  await vi.advanceTimersByTimeAsync(ms);
  await settle();
}

describe("terminal connection", () => {
  it("connects with a fresh ticket for the working folder and sends its size as soon as the socket opens", async () => {
    const { widget, urls } = await startTerminal();
    expect(urls).toEqual(["/ws/terminal?cwd=%2Fworkspace%2Fmy%20app"]);
    const socket = FakeSocket.last;
    expect(socket.url).toBe("ws://service/ws/terminal?cwd=%2Fworkspace%2Fmy%20app&ticket=t1");
    expect(socket.binaryType).toBe("arraybuffer");
    expect(widget().text()).toBe("Sandbox: connecting…\r\n");
    socket.accept();
    expect(socket.sent).toEqual([JSON.stringify({ kind: "resize", cols: 97, rows: 31 })]);
  });

  it("reconnects 1, 2, 4, 8, 15 and 15 s after closes in a row, with the dimmed line before each attempt, and starts over after ready", async () => {
    const { widget, urls } = await startTerminal();
    const delays = [1000, 2000, 4000, 8000, 15000, 15000];
    for (const [index, delay] of delays.entries()) {
      FakeSocket.last.drop();
      await wait(delay - 1);
      expect(FakeSocket.opened.length, `attempt ${index + 2} not before ${delay} ms`).toBe(index + 1);
      await wait(1);
      expect(FakeSocket.opened.length, `attempt ${index + 2} after ${delay} ms`).toBe(index + 2);
    }
    // Every attempt asked for its own ticket, and each was announced by one dimmed line.
    expect(new Set(FakeSocket.opened.map((socket) => socket.url)).size).toBe(delays.length + 1);
    expect(urls.length).toBe(delays.length + 1);
    expect(widget().text().split(RECONNECTING).length - 1).toBe(delays.length);

    FakeSocket.last.accept();
    FakeSocket.last.frame("ready", { shell: "bash", cwd: "/workspace" });
    FakeSocket.last.drop();
    await wait(999);
    expect(FakeSocket.opened.length).toBe(delays.length + 1);
    await wait(1);
    expect(FakeSocket.opened.length).toBe(delays.length + 2);
  });

  it("is connected from ready until the socket closes", async () => {
    const { connection } = await startTerminal();
    const socket = FakeSocket.last;
    socket.accept();
    expect(connection.connected.value).toBe(false);
    socket.frame("ready", { shell: "bash", cwd: "" });
    expect(connection.connected.value).toBe(true);
    socket.drop();
    expect(connection.connected.value).toBe(false);
  });

  it("writes output bytes and frames into the widget in arrival order, and ignores what it cannot read", async () => {
    const { widget } = await startTerminal();
    const socket = FakeSocket.last;
    socket.accept();
    socket.frame("ready", { shell: "bash", cwd: "" });
    socket.frame("replay", { b64: Buffer.from("old\r\n$ ").toString("base64") });
    socket.text("{not json");
    socket.frame("shrug", { message: "ignored" });
    socket.bytes("echo hi\r\nhi\r\n");
    expect(widget().text()).toBe(
      "Sandbox: connecting…\r\n" +
        "\x1b[32m✓ Connected — bash@ubuntu:/workspace/my app\x1b[0m\r\n" +
        "\x1b[2m— previous output —\x1b[0m\r\nold\r\n$ \r\n" +
        "echo hi\r\nhi\r\n",
    );
  });

  it("raises the limit flag on a limit frame and keeps it across reconnections", async () => {
    const { connection } = await startTerminal();
    FakeSocket.last.accept();
    FakeSocket.last.frame("limit", { message: "Limit exhausted" });
    expect(connection.limitReached.value).toBe(true);
    FakeSocket.last.drop();
    await wait(1000);
    FakeSocket.last.accept();
    FakeSocket.last.frame("ready", { shell: "bash", cwd: "" });
    expect(connection.limitReached.value).toBe(true);
  });

  it("sends keys and Ctrl+C to a connected shell, and holds those typed before it is ready", async () => {
    const { connection, widget } = await startTerminal();
    const socket = FakeSocket.last;
    widget().type("early");
    connection.interrupt();
    expect(connection.sendLine("too soon")).toBe(false);
    socket.accept();
    widget().type("ls -la\r");
    expect(socket.typed()).toEqual([]);
    socket.frame("ready", { shell: "bash", cwd: "", fresh: true });
    expect(connection.sendLine("echo привет")).toBe(true);
    connection.interrupt();
    expect(socket.typed()).toEqual(["early", "\x03", "ls -la\r", "echo привет\n", "\x03"]);
    // The first connection is no outage: nothing to tell.
    expect(widget().text()).not.toContain("held");
  });

  describe("after a lost connection", () => {
    const outageTexts = {
      ...texts,
      connectionLost: "connection lost",
      inputHeld: "input held",
      inputDropped: "input dropped",
      newShell: "new shell",
      heldDiscarded: "held input discarded",
    };
    const line = (colour: string, text: string) => "\r\n" + colour + text + "\x1b[0m\r\n";

    async function liveThenLost() {
      const started = await startTerminal({ texts: outageTexts });
      FakeSocket.last.accept();
      FakeSocket.last.frame("ready", { shell: "bash", cwd: "", fresh: true });
      FakeSocket.last.drop();
      return started;
    }

    it("says so, shows disconnected until the next attempt, and sends held keys to the same shell", async () => {
      const { connection, widget } = await liveThenLost();
      expect(widget().text()).toContain(line("\x1b[31m", "⚠ connection lost"));
      expect(connection.phase.value).toBe("disconnected");
      widget().type("make ");
      widget().type("test\r");
      expect(connection.sendLine("from the chat")).toBe(false);
      expect(widget().text().split("input held").length - 1).toBe(1);
      await wait(1000);
      expect(connection.phase.value).toBe("connecting");
      const socket = FakeSocket.last;
      socket.accept();
      socket.frame("ready", { shell: "bash", cwd: "", fresh: false });
      expect(connection.phase.value).toBe("connected");
      expect(socket.typed()).toEqual(["make ", "test\r"]);
      expect(widget().text()).not.toContain("new shell");
    });

    it("on a new shell says so and types none of the held keys into it", async () => {
      const { widget } = await liveThenLost();
      widget().type("rm -rf build\r");
      await wait(1000);
      const socket = FakeSocket.last;
      socket.accept();
      socket.frame("ready", { shell: "bash", cwd: "", fresh: true });
      expect(socket.typed()).toEqual([]);
      const shown = widget().text();
      expect(shown).toContain(line("\x1b[33m", "⚠ new shell"));
      expect(shown).toContain(line("\x1b[31m", "✗ held input discarded"));
      widget().type("ls\r");
      expect(socket.typed()).toEqual(["ls\r"]);
    });

    it("holds keys up to the limit and says once that the rest was dropped", async () => {
      const { widget } = await liveThenLost();
      const chunk = "x".repeat(1000);
      for (let i = 0; i < 6; i++) widget().type(chunk);
      expect(widget().text().split("input dropped").length - 1).toBe(1);
      await wait(1000);
      FakeSocket.last.accept();
      FakeSocket.last.frame("ready", { shell: "bash", cwd: "", fresh: false });
      expect(FakeSocket.last.typed().join("").length).toBe(Math.floor(HELD_INPUT_LIMIT / chunk.length) * chunk.length);
    });
  });

  it("a second terminal on the folder asks for a shell of its own, and learns the folder the shell runs in", async () => {
    const { connection, urls } = await startTerminal({ tab: 2 });
    expect(urls).toEqual(["/ws/terminal?cwd=%2Fworkspace%2Fmy%20app&tab=2"]);
    expect(connection.serverFolder.value).toBe("");
    FakeSocket.last.accept();
    FakeSocket.last.frame("ready", { shell: "bash", cwd: "/workspace/my app/src" });
    expect(connection.serverFolder.value).toBe("/workspace/my app/src");
    FakeSocket.last.frame("ready", { shell: "bash", cwd: "/workspace/my app", folder: "/srv/data/u1/my app" });
    expect([connection.serverFolder.value, connection.namedFolder.value]).toEqual(["/srv/data/u1/my app", "/workspace/my app"]);
  });

  it("the phone row's keys and its Ctrl latch send the sequences a keyboard would, Ctrl once", async () => {
    const { widget } = await startTerminal();
    const socket = FakeSocket.last;
    socket.accept();
    socket.frame("ready", { shell: "bash", cwd: "/workspace/my app" });
    connection!.pressRowKey("Up");
    connection!.toggleCtrl();
    connection!.pressRowKey("Left");
    connection!.toggleCtrl();
    widget().type("c");
    widget().type("c");
    connection!.toggleCtrl();
    connection!.toggleCtrl();
    widget().type("d");
    expect(socket.typed()).toEqual(["\x1b[A", "\x1b[1;5D", "\x03", "c", "d"]);
    expect(connection!.ctrlLatched.value).toBe(false);
  });

  it("tells the service about a refit while connected", async () => {
    const { widget } = await startTerminal();
    widget().refit({ cols: 50, rows: 10 });
    const socket = FakeSocket.last;
    socket.accept();
    widget().refit({ cols: 120, rows: 40 });
    expect(socket.sent.filter((item) => typeof item === "string")).toEqual([
      JSON.stringify({ kind: "resize", cols: 50, rows: 10 }),
      JSON.stringify({ kind: "resize", cols: 120, rows: 40 }),
    ]);
  });

  it("keeps text printed before the widget existed and writes it after the connecting line", async () => {
    const loader = fakeWidgetLoader();
    let release!: () => void;
    const slowLoad = () => new Promise<void>((done) => (release = done)).then(loader.load);
    connection = new TerminalConnection({
      folder: "/workspace",
      area: document.createElement("div"),
      texts,
      loadWidget: slowLoad,
      socketUrl: async () => "ws://service",
      openSocket: (url) => new FakeSocket(url),
      colours: () => ({ background: "#000", foreground: "#fff", cursor: "#7fb8e8" }),
    });
    connection.start();
    connection.print("\x1b[36m$ npm test\x1b[0m\r\n");
    release();
    await settle();
    expect(loader.widgets[0]!.text()).toBe("Sandbox: connecting…\r\n\x1b[36m$ npm test\x1b[0m\r\n");
  });

  it("follows the scroll position and jumps to the end", async () => {
    const { connection, widget } = await startTerminal();
    widget().scroll(false);
    expect(connection.atBottom.value).toBe(false);
    connection.scrollToEnd();
    expect(widget().scrolledToBottom).toBe(1);
    expect(connection.atBottom.value).toBe(true);
  });

  it("retries with the same back-off when the ticket cannot be had (the service is restarting)", async () => {
    let failures = 2;
    const urls: string[] = [];
    await startTerminal({
      socketUrl: async (path) => {
        urls.push(path);
        if (failures-- > 0) throw new TypeError("Failed to fetch");
        return "ws://service" + path;
      },
    });
    expect(FakeSocket.opened).toHaveLength(0);
    await wait(1000);
    expect(urls).toHaveLength(2);
    await wait(1999);
    expect(urls).toHaveLength(2);
    await wait(1);
    expect(urls).toHaveLength(3);
    expect(FakeSocket.opened).toHaveLength(1);
  });

  it("on removal closes the socket, disposes the widget and never reconnects", async () => {
    const { connection, widget } = await startTerminal();
    const socket = FakeSocket.last;
    socket.accept();
    socket.drop();
    connection.dispose();
    expect(widget().disposed).toBe(true);
    await wait(60_000);
    expect(FakeSocket.opened).toHaveLength(1);

    const open = await startTerminal();
    open.connection.dispose();
    expect(FakeSocket.last.closedByClient).toBe(true);
  });

  it("removed while its code is still loading, it creates no widget and opens no socket", async () => {
    const loader = fakeWidgetLoader();
    connection = new TerminalConnection({
      folder: "/workspace",
      area: document.createElement("div"),
      texts,
      loadWidget: loader.load,
      socketUrl: async () => "ws://service",
      openSocket: (url) => new FakeSocket(url),
    });
    connection.start();
    connection.dispose();
    await settle();
    expect(loader.widgets).toHaveLength(0);
    expect(FakeSocket.opened).toHaveLength(0);
  });
});
