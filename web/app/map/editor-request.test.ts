import { afterEach, describe, expect, it, vi } from "vitest";
import { signal } from "@preact/signals";
import { followEditorFileRequest, isProjectFilePath, requestEditorFile, takeEditorFileRequest } from "./editor-request.ts";

afterEach(() => sessionStorage.clear());

describe("the map's request to open a file in the workspace", () => {
  it.each([
    ["src/app.ts", true],
    ["README.md", true],
    ["name with blanks/it's.txt", true],
    ["", false],
    ["/etc/passwd", false],
    ["../outside.txt", false],
    ["src/../../outside.txt", false],
    ["src//app.ts", false],
    ["./app.ts", false],
    ["src\\app.ts", false],
  ])("%j is a path inside the project: %s", (path, inside) => {
    expect(isProjectFilePath(path)).toBe(inside);
    requestEditorFile({ projectId: "p1", path });
    expect(takeEditorFileRequest()).toEqual(inside ? { projectId: "p1", path } : null);
  });

  it("is taken once, and stored garbage is no request", () => {
    requestEditorFile({ projectId: "p1", path: "a.ts" });
    expect(takeEditorFileRequest()).toEqual({ projectId: "p1", path: "a.ts" });
    expect(takeEditorFileRequest()).toBeNull();
    for (const raw of ["{", "null", '{"projectId":"p1"}', '{"projectId":"","path":"a.ts"}', '{"projectId":"p1","path":"../a"}']) {
      sessionStorage.setItem("quorix_map_open_file", raw);
      expect(takeEditorFileRequest()).toBeNull();
      expect(sessionStorage.getItem("quorix_map_open_file")).toBeNull();
    }
  });

  it("opens the file once the list has loaded with the same project current, and never in another", () => {
    const status = signal("loading");
    const currentId = signal<string | null>(null);
    const open = vi.fn();
    const stop = followEditorFileRequest({ projectId: "p1", path: "a.ts" }, { status, currentId }, open);
    status.value = "error";
    expect(open).not.toHaveBeenCalled();
    // The retry's load brings the list: it says it is done first, and names the current project after.
    status.value = "loading";
    status.value = "done";
    expect(open).not.toHaveBeenCalled();
    currentId.value = "p1";
    expect(open.mock.calls).toEqual([["a.ts"]]);
    // Later loads of the list do not open it again.
    status.value = "loading";
    status.value = "done";
    expect(open).toHaveBeenCalledTimes(1);
    stop();

    const elsewhere = vi.fn();
    const other = signal<string | null>(null);
    const doneAlready = signal("loading");
    const stopOther = followEditorFileRequest({ projectId: "p1", path: "a.ts" }, { status: doneAlready, currentId: other }, elsewhere);
    doneAlready.value = "done";
    other.value = "p2";
    // Nor later, when the person picks that project themselves.
    other.value = "p1";
    doneAlready.value = "loading";
    doneAlready.value = "done";
    expect(elsewhere).not.toHaveBeenCalled();
    stopOther();
  });
});
