import { describe, expect, it } from "vitest";
import { isUnderWorkspace, stripWorkspaceRoot } from "./workspace-path.ts";

describe("the workspace root", () => {
  it.each([
    ["/workspace/abc", "abc", true],
    ["/workspace/abc/src", "abc/src", true],
    ["/workspace/abc/", "abc/", true],
    ["/workspace", "", true],
    ["/workspace/", "", true],
    // A folder that only begins with the same letters is not under the root.
    ["/workspaces/abc", "/workspaces/abc", false],
    ["/home/me/workspace/abc", "/home/me/workspace/abc", false],
    ["C:/work/abc", "C:/work/abc", false],
    ["", "", false],
  ])("%s gives %s", (folder, stripped, under) => {
    expect(stripWorkspaceRoot(folder)).toBe(stripped);
    expect(isUnderWorkspace(folder)).toBe(under);
  });
});
