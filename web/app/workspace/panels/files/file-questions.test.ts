import { describe, expect, it } from "vitest";
import { isUsableName } from "./file-questions.tsx";

describe("isUsableName", () => {
  it.each([
    ["main.py", true],
    ["src/new/file.ts", true],
    [".github", true],
    ["", false],
    ["   ", false],
    ["/etc/passwd", false],
    ["../x", false],
    ["a/../b", false],
    ["a//b", false],
    ["a\\b", false],
  ])("%s", (name, usable) => {
    expect(isUsableName(name)).toBe(usable);
  });
});
