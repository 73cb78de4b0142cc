import { afterEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, waitFor } from "@testing-library/preact";
import { recordApplied } from "../../render/applied-log.ts";
import { writeReviewed } from "../../render/apply-change.ts";
import type { ReviewFiles } from "../../render/review-files.ts";
import { AppliedChangesDialog } from "./applied-changes-dialog.tsx";

afterEach(() => {
  cleanup();
  localStorage.clear();
});

/** Files in memory with a version count for a hash. */
function memoryFiles(initial: Record<string, string>): ReviewFiles & { texts: Map<string, string> } {
  const texts = new Map(Object.entries(initial));
  const versions = new Map<string, number>();
  const hashOf = (path: string) => (texts.has(path) ? path + "@" + (versions.get(path) ?? 0) : null);
  return {
    texts,
    projectKey: "p1",
    local: true,
    currentTask: () => "task-9",
    read: async (path) => (texts.has(path) ? { kind: "text", text: texts.get(path)!, format: { eol: "\n", bom: false }, sha256: hashOf(path)! } : { kind: "missing" }),
    save: async (path, text, _f, expected) => {
      if (hashOf(path) !== expected) return { ok: false, sha256: hashOf(path) };
      texts.set(path, text);
      versions.set(path, (versions.get(path) ?? 0) + 1);
      return { ok: true, sha256: hashOf(path)! };
    },
    remove: async (path) => void texts.delete(path),
  };
}

async function applied(files: ReturnType<typeof memoryFiles>, path: string, text: string) {
  const before = await files.read(path);
  const base = { path, before: before.kind === "text" ? before : null };
  const written = await writeReviewed(files, base, text);
  if (!written.ok) throw new Error(written.code);
  recordApplied("p1", written.change, files.currentTask());
}

describe("applied changes dialog", () => {
  it("lists the project's changes newest first and undoes one while its file is unchanged", async () => {
    const files = memoryFiles({ "a.txt": "old a\n", "b.txt": "old b\n" });
    await applied(files, "a.txt", "new a\n");
    await applied(files, "b.txt", "new b\n");
    // b.txt is edited after the change: its undo is no longer offered.
    files.texts.set("b.txt", "edited b\n");
    await files.save("b.txt", "edited b\n", { eol: "\n", bom: false }, "b.txt@1");

    const tasks = [{ id: "task-9", title: "Переименовать модуль", prompt: "" }] as never;
    const root = render(<AppliedChangesDialog onClose={() => {}} projectId="p1" reviewFiles={files} tasks={tasks} />).container.ownerDocument.body;
    const rows = () => [...root.querySelectorAll(".applied-row")];
    expect(rows().map((row) => row.querySelector(".applied-path")!.textContent)).toEqual(["b.txt", "a.txt"]);
    expect(rows()[0]!.textContent).toContain("Из задачи Переименовать модуль");
    await waitFor(() => expect(rows()[1]!.querySelector(".applied-undo")).not.toBeNull());
    expect(rows()[0]!.querySelector(".applied-undo")).toBeNull();
    expect(rows()[0]!.textContent).toContain("Файл изменился после применения — отменить нельзя");

    fireEvent.click(rows()[1]!.querySelector(".applied-undo")!);
    await waitFor(() => expect(rows()[1]!.textContent).toContain("Применение отменено"));
    expect(files.texts.get("a.txt")).toBe("old a\n");
    expect(files.texts.get("b.txt")).toBe("edited b\n");
  });

  it("says so when nothing was applied in the project", () => {
    const root = render(<AppliedChangesDialog onClose={() => {}} projectId="p2" reviewFiles={memoryFiles({})} />).container.ownerDocument.body;
    expect(root.textContent).toContain("В этом проекте ещё ничего не применялось");
  });
});
