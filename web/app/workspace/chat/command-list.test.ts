import { describe, expect, it, vi } from "vitest";
import { CHAT_COMMANDS, SLASH_COMMANDS, commandForKey, shortcutText } from "./command-list.ts";
import { handleCommandKey } from "./command-keys.ts";
import { parseAgentChoice } from "./agent-choice.ts";

const press = (code: string, mods: { ctrl?: boolean; meta?: boolean; shift?: boolean; alt?: boolean } = {}) =>
  new KeyboardEvent("keydown", { code, key: "x", ctrlKey: !!mods.ctrl, metaKey: !!mods.meta, shiftKey: !!mods.shift, altKey: !!mods.alt, cancelable: true });

describe("the command list", () => {
  it("is the router's set of names, each with a description", () => {
    expect([...SLASH_COMMANDS].sort()).toEqual(["agents", "clear", "create", "editor", "help", "new", "referral", "search", "terminal", "timeline", "zen"]);
    for (const command of CHAT_COMMANDS) expect(command.description).toMatch(/^cmd\w+Desc$/);
  });

  it.each([
    { code: "KeyE", mod: true, shift: true, pc: "Ctrl+Shift+E", mac: "⌘⇧E" },
    { code: "Backquote", mod: true, shift: false, pc: "Ctrl+`", mac: "⌘`" },
    { code: "F1", mod: false, shift: false, pc: "F1", mac: "F1" },
  ])("writes $pc (and $mac on a Mac)", ({ code, mod, shift, pc, mac }) => {
    expect(shortcutText({ code, mod, shift }, false)).toBe(pc);
    expect(shortcutText({ code, mod, shift }, true)).toBe(mac);
  });

  it.each([
    { event: press("KeyE", { ctrl: true, shift: true }), mac: false, want: "editor" },
    { event: press("KeyE", { meta: true, shift: true }), mac: true, want: "editor" },
    { event: press("Backquote", { ctrl: true }), mac: false, want: "terminal" },
    { event: press("F1"), mac: false, want: "help" },
    // The modifiers must be exactly the shortcut's: one more or one less is another key.
    { event: press("KeyE", { ctrl: true }), mac: false, want: null },
    { event: press("KeyE", { ctrl: true, shift: true, alt: true }), mac: false, want: null },
    { event: press("KeyE", { meta: true, shift: true }), mac: false, want: null },
    { event: press("F1", { ctrl: true }), mac: false, want: null },
  ])("knows which command a key press is: $want", ({ event, mac, want }) => {
    expect(commandForKey(event, mac)?.name ?? null).toBe(want);
  });
});

describe("command keys", () => {
  const target = () => {
    let on = false;
    return { ran: [] as string[], runCommand(name: string) { this.ran.push(name); }, knowledgeMode: { peek: () => on }, setKnowledgeMode: vi.fn((value: boolean) => void (on = value)) };
  };

  it("runs the command of its key and takes the key from the page", () => {
    const chat = target();
    const event = press("F1");
    expect(handleCommandKey(chat, event)).toBe(true);
    expect(chat.ran).toEqual(["help"]);
    expect(event.defaultPrevented).toBe(true);
  });

  it("switches project search both ways", () => {
    const chat = target();
    handleCommandKey(chat, press("KeyF", { ctrl: true, shift: true }));
    handleCommandKey(chat, press("KeyF", { ctrl: true, shift: true }));
    expect(chat.setKnowledgeMode.mock.calls).toEqual([[true], [false]]);
    expect(chat.ran).toEqual([]);
  });

  it("leaves a key that something nearer already took", () => {
    const chat = target();
    const event = press("F1");
    event.preventDefault();
    expect(handleCommandKey(chat, event)).toBe(false);
    expect(chat.ran).toEqual([]);
  });
});

describe("the stored agent choice", () => {
  it.each([
    { stored: null, want: null },
    { stored: "coder", want: { id: "coder", name_ru: "", name_en: "" } },
    { stored: '{"id":"python-dev","name_ru":"Python-разработчик","name_en":"Python developer"}', want: { id: "python-dev", name_ru: "Python-разработчик", name_en: "Python developer" } },
    { stored: '{"id":"../etc"}', want: null },
    { stored: '{"id":7}', want: null },
    { stored: "{not json", want: null },
  ])("reads $stored", ({ stored, want }) => {
    expect(parseAgentChoice(stored)).toEqual(want);
  });
});
