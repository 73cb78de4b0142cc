import { describe, expect, it } from "vitest";
import { isAbsolutePath, normalizeAgentPath, projectRelativePath } from "./paths.ts";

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

describe("projectRelativePath", () => {
  const posix = { root: "/home/u/p", dir: "/home/u/p" };
  const windows = { root: "C:/p", dir: "C:/p" };
  it.each([
    // Inside the folder: relative paths, and absolute ones below the root or the folder asked for.
    { path: "src/a.txt", folder: posix, expected: "src/a.txt" },
    { path: "./src//a.txt", folder: posix, expected: "src/a.txt" },
    { path: "src\\a.txt", folder: posix, expected: "src/a.txt" },
    { path: "/home/u/p/src/a.txt", folder: posix, expected: "src/a.txt" },
    { path: "/home/u//p/./a.txt", folder: posix, expected: "a.txt" },
    { path: "/home/u/p/", folder: posix, expected: "" },
    { path: "C:\\p\\src\\a.txt", folder: windows, expected: "src/a.txt" },
    { path: "c:/P/a.txt", folder: windows, expected: "a.txt" },
    { path: "\\\\srv\\share\\p\\a.txt", folder: { root: "//srv/share/p", dir: "//srv/share/p" }, expected: "a.txt" },
    // The agent may report a resolved root different from the folder asked for.
    { path: "/home/u/link/a.txt", folder: { root: "/home/u/real", dir: "/home/u/link" }, expected: "a.txt" },
    { path: "/home/u/real/a.txt", folder: { root: "/home/u/real", dir: "/home/u/link" }, expected: "a.txt" },
    // Leaving it: ".." steps anywhere, absolute paths elsewhere, drive-relative paths.
    { path: "../home/.ssh/authorized_keys", folder: posix, expected: null },
    { path: "a/../../other/y.txt", folder: posix, expected: null },
    { path: "a/../b.txt", folder: posix, expected: null },
    { path: "..\\x.txt", folder: posix, expected: null },
    { path: "/home/u/p/../q/x.txt", folder: posix, expected: null },
    { path: "/home/u/p2/a.txt", folder: posix, expected: null },
    { path: "/home/u/P/a.txt", folder: posix, expected: null },
    { path: "/etc/passwd", folder: posix, expected: null },
    { path: "C:/p/a.txt", folder: posix, expected: null },
    { path: "D:\\p\\a.txt", folder: windows, expected: null },
    { path: "C:a.txt", folder: windows, expected: null },
    { path: "\\x.txt", folder: windows, expected: null },
    { path: "/x.txt", folder: { root: "", dir: "" }, expected: null },
  ])("$path in $folder.dir → $expected", ({ path, folder, expected }) => {
    expect(projectRelativePath(path, folder)).toBe(expected);
  });
});
