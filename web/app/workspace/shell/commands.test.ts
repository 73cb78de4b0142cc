import { afterEach, describe, expect, it, vi } from "vitest";
import { createCommandCallback, generatedFilePath, paletteEntries } from "./commands.ts";
import { handleShellKey } from "./keyboard.ts";
import { pendingTerminalCommand, terminalPrint, terminalSend } from "./terminal-link.ts";
import { printLocalOutput } from "./commands.ts";
import { createWorkspaceState, type DialogName, type WorkspaceState } from "./workspace-state.ts";

function setup(tasks: { id: string }[] = []) {
  const state = createWorkspaceState();
  const reloadTasks = vi.fn(async () => {
    state.tasks.value = tasks as never;
  });
  const navigate = vi.fn();
  return { state, command: createCommandCallback(state, { reloadTasks, navigate }), reloadTasks, navigate };
}

afterEach(() => {
  terminalSend.value = null;
  terminalPrint.value = null;
  pendingTerminalCommand.value = null;
});

describe("the chat's command callback", () => {
  it.each([
    ["editor", "", "editor", null],
    ["editor", " src/app.py ", "editor", "src/app.py"],
    ["terminal", "", "terminal", null],
    ["agents", "", "agents", null],
    ["help", "", "help", null],
  ])("/%s %j opens the %s panel", (name, argument, panel, file) => {
    const { state, command } = setup();
    command(name, argument);
    expect([state.openPanel.value, state.editorFile.value]).toEqual([panel, file]);
  });

  it.each([
    ["create", "generator"],
    ["new", "newProject"],
  ] as [string, DialogName][])("/%s opens the %s dialog", (name, dialog) => {
    const { state, command } = setup();
    command(name, "");
    expect(state.dialogs[dialog].value).toBe(true);
  });

  it("toggles zen", () => {
    const { state, command } = setup();
    command("zen", "");
    expect(state.zen.value).toBe(true);
    command("zen", "");
    expect(state.zen.value).toBe(false);
  });

  it.each([
    [[{ id: "t1" }, { id: "t2" }], "t1"],
    [[], null],
  ])("/timeline reloads the chats first and opens on the first (%j)", async (tasks, expected) => {
    const { state, command, reloadTasks } = setup(tasks);
    command("timeline", "");
    await vi.waitFor(() => expect(state.dialogs.timeline.value).toBe(true));
    expect([reloadTasks.mock.calls.length, state.timelineTaskId.value]).toEqual([1, expected]);
  });

  it("sends /referral to the partners page in a browser", () => {
    const { command, navigate } = setup();
    command("referral", "");
    expect(navigate).toHaveBeenCalledWith("/partners");
  });

  it("types a line into the open terminal", () => {
    const { state, command } = setup();
    const send = vi.fn();
    terminalSend.value = send;
    state.openPanel.value = "terminal";
    command("ls -la");
    expect([send.mock.calls, pendingTerminalCommand.value]).toEqual([[["ls -la"]], null]);
  });

  it("keeps a line for a closed terminal and opens it", () => {
    const { state, command } = setup();
    state.openPanel.value = "editor";
    state.editorFile.value = "a.txt";
    command("git status");
    expect([pendingTerminalCommand.value, state.openPanel.value]).toEqual(["git status", "terminal"]);
  });

  it("drops local output while no terminal prints it", () => {
    expect(() => printLocalOutput("lost")).not.toThrow();
    const print = vi.fn();
    terminalPrint.value = print;
    printLocalOutput("shown");
    expect(print).toHaveBeenCalledWith("shown");
  });

  it("lists the palette's entries in order, each doing what it says", () => {
    const state = createWorkspaceState();
    const entries = paletteEntries(state);
    expect(entries.map((e) => [e.id, e.hint])).toEqual([
      ["new-project", "/new"],
      ["terminal", "/terminal"],
      ["agents", "/agents"],
      ["zen", "/zen"],
      ["help", "/help"],
      ["stats", "/stats"],
      ["applied", ""],
    ]);
    entries.find((e) => e.id === "stats")!.action();
    entries.find((e) => e.id === "agents")!.action();
    expect([state.dialogs.statistics.value, state.openPanel.value]).toEqual([true, "agents"]);
  });
});

describe("the shell's keys", () => {
  const key = (init: KeyboardEventInit) => new KeyboardEvent("keydown", { cancelable: true, ...init });
  const valid = (): WorkspaceState => {
    const state = createWorkspaceState();
    state.session.value = "valid";
    return state;
  };

  it.each([
    ["Ctrl+K", { key: "k", ctrlKey: true }, true],
    ["Cmd+K", { key: "k", metaKey: true }, true],
    ["Ctrl+Shift+K", { key: "K", ctrlKey: true, shiftKey: true }, false],
    ["Ctrl+Alt+K", { key: "k", ctrlKey: true, altKey: true }, false],
    ["plain K", { key: "k" }, false],
  ])("%s toggles the palette: %s", (_, init, toggles) => {
    const state = valid();
    handleShellKey(state, key(init));
    expect(state.dialogs.palette.value).toBe(toggles);
  });

  it.each([
    ["an open panel", (s: WorkspaceState) => (s.openPanel.value = "editor")],
    ["the new-project dialog", (s: WorkspaceState) => (s.dialogs.newProject.value = true)],
    ["the code generator", (s: WorkspaceState) => (s.dialogs.generator.value = true)],
    ["the limits dialog", (s: WorkspaceState) => (s.dialogs.limits.value = true)],
    ["the token statistics", (s: WorkspaceState) => (s.dialogs.statistics.value = true)],
  ])("Ctrl+K over %s does nothing but still keeps the browser's action away", (_, open) => {
    const state = valid();
    open(state);
    const event = key({ key: "k", ctrlKey: true });
    handleShellKey(state, event);
    expect([state.dialogs.palette.value, event.defaultPrevented]).toEqual([false, true]);
  });

  it("leaves Ctrl+K alone before the session is valid", () => {
    const state = createWorkspaceState();
    const event = key({ key: "k", ctrlKey: true });
    expect([handleShellKey(state, event), event.defaultPrevented]).toEqual([false, false]);
  });

  it.each([
    ["no panel", null, false],
    ["the terminal panel", "terminal" as const, true],
  ])("Escape in zen with %s leaves zen %s", (_, panel, zenAfter) => {
    const state = valid();
    state.zen.value = true;
    state.openPanel.value = panel;
    handleShellKey(state, key({ key: "Escape" }));
    expect(state.zen.value).toBe(zenAfter);
  });
});

describe("generatedFilePath", () => {
  it.each([
    ["/workspace/shop", "src/app.py", "shop/src/app.py"],
    ["/workspace", "main.py", "/main.py"],
    ["/workspaces/x", "a.py", "/workspaces/x/a.py"],
    ["/home/me/app", "a.py", "/home/me/app/a.py"],
  ])("%s and %s open %s", (folder, file, expected) => {
    expect(generatedFilePath(folder, file)).toBe(expected);
  });
});
