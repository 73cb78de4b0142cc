import { describe, expect, it } from "vitest";
import { rowKeySequence, withCtrl, type RowKey } from "./phone-keys.ts";

describe("phone key row", () => {
  it.each<[RowKey, boolean, string]>([
    ["Tab", false, "\t"],
    ["Tab", true, "\t"],
    ["Esc", false, "\x1b"],
    ["Esc", true, "\x1b"],
    ["Up", false, "\x1b[A"],
    ["Down", false, "\x1b[B"],
    ["Right", false, "\x1b[C"],
    ["Left", false, "\x1b[D"],
    ["Left", true, "\x1b[1;5D"],
    ["Right", true, "\x1b[1;5C"],
  ])("%s with Ctrl %s sends %j", (key, ctrl, bytes) => {
    expect(rowKeySequence(key, ctrl)).toBe(bytes);
  });

  it.each([
    ["c", "\x03"],
    ["C", "\x03"],
    ["d", "\x04"],
    ["z", "\x1a"],
    ["[", "\x1b"],
    ["@", "\x00"],
    ["?", "\x7f"],
    ["1", "1"],
    ["я", "я"],
    ["ls", "ls"],
    ["", ""],
  ])("Ctrl with %j gives %j", (typed, bytes) => {
    expect(withCtrl(typed)).toBe(bytes);
  });
});
