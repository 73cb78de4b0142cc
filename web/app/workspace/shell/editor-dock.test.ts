import { afterEach, describe, expect, it } from "vitest";
import { createCommandCallback } from "./commands.ts";
import { CHAT_MIN_PX, DEFAULT_SHARE, DOCK_MIN_PX, clampShare, keepShare, shareAfterKey, shareAtPointer, sizeClassOf, storedShare } from "./editor-dock.ts";
import { closeEditor, setEditorDocked, shownPanels } from "./editor-dock-actions.ts";
import { closePanel, createWorkspaceState, openPanel } from "./workspace-state.ts";

afterEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});

describe("the split's share", () => {
  it.each([
    [390, "narrow"],
    [767, "narrow"],
    [768, "medium"],
    [1279, "medium"],
    [1280, "wide"],
    [2560, "wide"],
  ] as const)("a window %i pixels wide is %s", (width, sizeClass) => {
    expect(sizeClassOf(width)).toBe(sizeClass);
  });

  it("keeps both panes at their least width, and splits a room too small for both evenly", () => {
    const room = 1000;
    expect(clampShare(0.95, room)).toBeCloseTo(1 - CHAT_MIN_PX / room);
    expect(clampShare(0.05, room)).toBeCloseTo(DOCK_MIN_PX / room);
    expect(clampShare(0.6, room)).toBe(0.6);
    expect(clampShare(Number.NaN, room)).toBe(DEFAULT_SHARE);
    expect(clampShare(0.9, CHAT_MIN_PX + DOCK_MIN_PX)).toBe(DEFAULT_SHARE);
  });

  it.each([
    ["ArrowLeft", 0.5, 0.55],
    ["ArrowRight", 0.5, 0.45],
    ["PageUp", 0.5, 0.6],
    ["PageDown", 0.5, 0.4],
    ["Home", 0.5, 1 - CHAT_MIN_PX / 1000],
    ["End", 0.5, DOCK_MIN_PX / 1000],
    ["Enter", 0.62, 0.5],
    ["ArrowLeft", 1 - CHAT_MIN_PX / 1000, 1 - CHAT_MIN_PX / 1000],
  ])("%s on the divider moves the editor's share from %f to %f", (key, from, to) => {
    expect(shareAfterKey(key, from, 1000)).toBeCloseTo(to);
  });

  it("leaves other keys to the page", () => {
    expect(shareAfterKey("a", 0.5, 1000)).toBeNull();
    expect(shareAfterKey("Tab", 0.5, 1000)).toBeNull();
  });

  it("follows the pointer from the room's right edge", () => {
    // A room from 200 to 1200: a pointer at 700 gives the editor half of it, at 1100 its least.
    expect(shareAtPointer(700, 200, 1000)).toBeCloseTo(0.5);
    expect(shareAtPointer(1100, 200, 1000)).toBeCloseTo(DOCK_MIN_PX / 1000);
  });

  it("remembers a share per size class, and nothing for a narrow window", () => {
    keepShare("wide", 0.35);
    keepShare("narrow", 0.7);
    expect(storedShare("wide")).toBeCloseTo(0.35);
    expect(storedShare("medium")).toBe(DEFAULT_SHARE);
    expect(storedShare("narrow")).toBe(DEFAULT_SHARE);
    localStorage.setItem("quorix_editor_split_medium", "7");
    expect(storedShare("medium")).toBe(DEFAULT_SHARE);
  });
});

describe("the docked editor in the shell", () => {
  it("opens beside the chat once docked, and stays while other panels come and go", () => {
    const state = createWorkspaceState();
    setEditorDocked(state, true);
    openPanel(state, "editor");
    expect(state.openPanel.value).toBeNull();
    expect(shownPanels(state)).toEqual(["editor"]);
    openPanel(state, "terminal");
    expect(shownPanels(state)).toEqual(["editor", "terminal"]);
    closePanel(state);
    expect(shownPanels(state)).toEqual(["editor"]);
    closeEditor(state);
    expect(shownPanels(state)).toEqual([]);
    // The choice of form outlives the page.
    expect(createWorkspaceState().editorDock.docked.value).toBe(true);
  });

  it("switches an open editor between its forms without closing it", () => {
    const state = createWorkspaceState();
    openPanel(state, "editor");
    expect(state.openPanel.value).toBe("editor");
    setEditorDocked(state, true);
    expect([state.openPanel.value, state.editorDock.open.value]).toEqual([null, true]);
    expect(shownPanels(state)).toEqual(["editor"]);
    setEditorDocked(state, false);
    expect([state.openPanel.value, state.editorDock.open.value]).toEqual(["editor", false]);
    // Switching a closed editor's form opens nothing.
    closeEditor(state);
    setEditorDocked(state, true);
    expect(shownPanels(state)).toEqual([]);
  });

  it("a file opened from the chat shows the editor's pane of a narrow window", () => {
    const state = createWorkspaceState();
    setEditorDocked(state, true);
    const command = createCommandCallback(state, { reloadTasks: async () => {}, navigate: () => {} });
    state.editorDock.pane.value = "chat";
    command("editor", "src/app.py");
    expect([state.editorDock.pane.value, state.editorFile.value]).toEqual(["editor", "src/app.py"]);
  });
});

describe("file actions from the palette", () => {
  it("open the editor with each request new, and ignore unknown actions", () => {
    const state = createWorkspaceState();
    const command = createCommandCallback(state, { reloadTasks: async () => {}, navigate: () => {} });
    command("files", "rename");
    const first = state.fileAction.value;
    expect(first?.action).toBe("rename");
    expect(state.openPanel.value).toBe("editor");
    command("files", "rename");
    expect(state.fileAction.value!.tick).toBeGreaterThan(first!.tick);
    closeEditor(state);
    command("files", "format-disk");
    expect(state.fileAction.value!.action).toBe("rename");
    expect(state.openPanel.value).toBeNull();
  });
});
