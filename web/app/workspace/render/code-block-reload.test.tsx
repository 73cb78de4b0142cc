import { afterEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, waitFor } from "@testing-library/preact";
import { CodeBlock } from "./code-block.tsx";
import { RenderActionsContext } from "./render-actions.ts";
import { ReviewFilesContext, type ReviewFiles } from "./review-files.ts";
import { markUndone, readAppliedLog } from "./applied-log.ts";

afterEach(() => {
  cleanup();
  localStorage.clear();
});

/** A project's files in memory, with a version count standing in for the hash; the task is settable. */
function memoryFiles(initial: Record<string, string>) {
  const texts = new Map(Object.entries(initial));
  const versions = new Map<string, number>();
  const hashOf = (path: string) => (texts.has(path) ? path + "@" + (versions.get(path) ?? 0) : null);
  const files = {
    texts,
    task: "task-1",
    projectKey: "p",
    local: true,
    currentTask: () => files.task,
    read: async (path: string) =>
      texts.has(path) ? { kind: "text" as const, text: texts.get(path)!, format: { eol: "\n" as const, bom: false }, sha256: hashOf(path)! } : { kind: "missing" as const },
    save: async (path: string, text: string, _format: unknown, expected: string | null) => {
      if (hashOf(path) !== expected) return { ok: false as const, sha256: hashOf(path) };
      texts.set(path, text);
      versions.set(path, (versions.get(path) ?? 0) + 1);
      return { ok: true as const, sha256: hashOf(path)! };
    },
    remove: async (path: string) => void texts.delete(path),
    /** Someone else writes the file. */
    edit(path: string, text: string) {
      texts.set(path, text);
      versions.set(path, (versions.get(path) ?? 0) + 1);
    },
  };
  return files satisfies ReviewFiles;
}

type Files = ReturnType<typeof memoryFiles>;
const CODE = "x = 2";

/** The code block as a fresh page draws it: nothing but the stored record carries over. */
function showBlock(files: Files) {
  return render(
    <ReviewFilesContext.Provider value={files}>
      <RenderActionsContext.Provider value={{ applyEnabled: true }}>
        <CodeBlock language="py" meta="a.py" code={CODE} />
      </RenderActionsContext.Provider>
    </ReviewFilesContext.Provider>,
  ).container;
}

const button = (root: Element, text: string) => [...root.querySelectorAll("button")].find((b) => b.textContent!.includes(text));

/** Applies the block to a.py through the review, accepting everything. */
async function applyThroughReview(root: Element) {
  fireEvent.click(button(root, "Применить")!);
  fireEvent.submit(root.querySelector("form")!);
  await waitFor(() => expect(root.querySelector(".rd-review .cm-editor")).not.toBeNull());
  fireEvent.click(button(root, "Принять всё")!);
  await waitFor(() => expect(root.querySelector(".rd-chip.rd-ok")?.textContent).toContain("a.py"));
}

function reload(files: Files) {
  cleanup();
  return showBlock(files);
}

describe("code block after a reload", () => {
  it("shows Applied with its undo again, and the undo puts the file back and stays undone", async () => {
    const files = memoryFiles({ "a.py": "x = 1\n" });
    await applyThroughReview(showBlock(files));

    let root = reload(files);
    expect(root.querySelector(".rd-chip.rd-ok")!.textContent).toContain("a.py");
    await waitFor(() => expect(button(root, "Отменить применение")).toBeDefined());
    fireEvent.click(button(root, "Отменить применение")!);
    await waitFor(() => expect(root.textContent).toContain("Применение отменено"));
    expect(files.texts.get("a.py")).toBe("x = 1\n");

    root = reload(files);
    expect(root.textContent).toContain("Применение отменено");
    expect(button(root, "Применить")).toBeDefined();
    expect(button(root, "Отменить применение")).toBeUndefined();
  });

  it.each([
    { name: "edited", change: (files: Files) => files.edit("a.py", "x = 3\n"), left: "x = 3\n" },
    { name: "deleted", change: (files: Files) => void files.texts.delete("a.py"), left: undefined },
  ])("says the change cannot be undone once the file was $name on disk, and leaves the file alone", async ({ change, left }) => {
    const files = memoryFiles({ "a.py": "x = 1\n" });
    await applyThroughReview(showBlock(files));
    change(files);

    const root = reload(files);
    await waitFor(() => expect(root.textContent).toContain("Файл изменился после применения — отменить нельзя"));
    expect(root.querySelector(".rd-chip.rd-ok")!.textContent).toContain("a.py");
    expect(button(root, "Отменить применение")).toBeUndefined();
    expect(files.texts.get("a.py")).toBe(left);
  });

  it("on this page too: an undo pressed after the file changed says so and writes nothing", async () => {
    const files = memoryFiles({ "a.py": "x = 1\n" });
    const root = showBlock(files);
    await applyThroughReview(root);
    files.edit("a.py", "x = 3\n");
    fireEvent.click(button(root, "Отменить применение")!);
    await waitFor(() => expect(root.textContent).toContain("Файл изменился после применения — отменить нельзя"));
    expect(button(root, "Отменить применение")).toBeUndefined();
    expect(files.texts.get("a.py")).toBe("x = 3\n");
    expect(readAppliedLog("p")[0]!.undone).toBeUndefined();
  });

  it("shows a change taken back from the list of applied changes as undone", async () => {
    const files = memoryFiles({ "a.py": "x = 1\n" });
    const root = showBlock(files);
    await applyThroughReview(root);
    markUndone("p", readAppliedLog("p")[0]!.id);
    await waitFor(() => expect(root.textContent).toContain("Применение отменено"));
    expect(button(root, "Применить")).toBeDefined();
  });

  it("in another task the same code is not shown as applied", async () => {
    const files = memoryFiles({ "a.py": "x = 1\n" });
    await applyThroughReview(showBlock(files));
    files.task = "task-2";
    const root = reload(files);
    expect(root.querySelector(".rd-chip.rd-ok")).toBeNull();
    expect(button(root, "Применить")).toBeDefined();
  });
});
