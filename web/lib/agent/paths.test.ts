import { describe, expect, it } from "vitest";
import { isAbsolutePath, normalizeAgentPath, parentFolder, toAgentRelativePath } from "./paths.ts";

describe("isAbsolutePath", () => {
  it.each([
    { path: "/workspace/x", expected: false },
    { path: "/workspace", expected: true },
    { path: "/home/u/p", expected: true },
    { path: "  /home/u/p  ", expected: true },
    { path: "C:\\x", expected: true },
    { path: "D:/x", expected: true },
    { path: "C:x", expected: false },
    { path: "\\\\server\\share", expected: true },
    { path: "src/x", expected: false },
    { path: "", expected: false },
    { path: null, expected: false },
  ])("$path → $expected", ({ path, expected }) => {
    expect(isAbsolutePath(path)).toBe(expected);
  });
});

describe("normalizeAgentPath", () => {
  it.each([
    { path: " C:\\p\\src\\ ", expected: "C:/p/src" },
    { path: "/home/u/p///", expected: "/home/u/p" },
    { path: undefined, expected: "" },
  ])("$path → $expected", ({ path, expected }) => {
    expect(normalizeAgentPath(path)).toBe(expected);
  });
});

describe("toAgentRelativePath", () => {
  it.each([
    { path: "C:\\p\\src\\a.txt", root: "C:/p", dir: "C:/p", expected: "src/a.txt" },
    { path: "C:/p/src/a.txt", root: "C:/p/", dir: "C:/p", expected: "src/a.txt" },
    // The agent may report a resolved root different from the folder asked for.
    { path: "C:/link/src/a.txt", root: "C:/real", dir: "C:/link", expected: "src/a.txt" },
    { path: "/home/u/p/src/a.txt", root: "/home/u/p", dir: "/home/u/p", expected: "src/a.txt" },
    { path: "\\\\srv\\share\\p\\a.txt", root: "//srv/share/p", dir: "//srv/share/p", expected: "a.txt" },
    // A sibling whose name merely starts like the root is not inside it.
    { path: "/home/u/p2/a.txt", root: "/home/u/p", dir: "/home/u/p", expected: "home/u/p2/a.txt" },
    { path: "  /src/a.txt ", root: "C:/p", dir: "C:/p", expected: "src/a.txt" },
    { path: "src\\a.txt", root: "C:/p", dir: "C:/p", expected: "src/a.txt" },
    { path: "/", root: "C:/p", dir: "C:/p", expected: "" },
  ])("$path with root $root and dir $dir → $expected", ({ path, root, dir, expected }) => {
    expect(toAgentRelativePath(path, { root, dir })).toBe(expected);
  });

  it("without a binding only drops the leading slashes", () => {
    expect(toAgentRelativePath("\\src\\a.txt", null)).toBe("src/a.txt");
  });
});

describe("parentFolder", () => {
  it.each([
    { path: "C:\\p\\src\\a.txt", expected: "C:/p/src" },
    { path: "/home/u/p/a.txt", expected: "/home/u/p" },
    { path: "src/a.txt", expected: null },
    { path: "/workspace/p/a.txt", expected: null },
  ])("$path → $expected", ({ path, expected }) => {
    expect(parentFolder(path)).toBe(expected);
  });
});
