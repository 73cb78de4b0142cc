import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, waitFor } from "@testing-library/preact";
import { MarkdownView } from "./markdown-view.tsx";
import { RenderActionsContext } from "./render-actions.ts";
import { ReviewFilesContext, type ReviewFiles } from "./review-files.ts";

afterEach(cleanup);

/** A project's files in memory, with a version count standing in for the hash. */
function memoryFiles(initial: Record<string, string> = {}): ReviewFiles & { texts: Map<string, string> } {
  const texts = new Map(Object.entries(initial));
  const versions = new Map<string, number>();
  const hashOf = (path: string) => (texts.has(path) ? path + "@" + (versions.get(path) ?? 0) : null);
  return {
    texts,
    projectKey: "p",
    local: true,
    currentTask: () => "",
    read: async (path) => (texts.has(path) ? { kind: "text", text: texts.get(path)!, format: { eol: "\n", bom: false }, sha256: hashOf(path)! } : { kind: "missing" }),
    save: async (path, text, _format, expected) => {
      if (hashOf(path) !== expected) return { ok: false, sha256: hashOf(path) };
      texts.set(path, text);
      versions.set(path, (versions.get(path) ?? 0) + 1);
      return { ok: true, sha256: hashOf(path)! };
    },
    remove: async (path) => void texts.delete(path),
  };
}

function show(source: string, onApplyCode?: (r: { name: string; code: string }) => void, files: ReviewFiles | null = memoryFiles()) {
  return render(
    <ReviewFilesContext.Provider value={files}>
      <RenderActionsContext.Provider value={{ applyEnabled: !!onApplyCode, onApplyCode }}>
        <MarkdownView source={source} />
      </RenderActionsContext.Provider>
    </ReviewFilesContext.Provider>,
  ).container;
}

const button = (root: Element, text: string) => [...root.querySelectorAll("button")].find((b) => b.textContent!.includes(text));

/** Confirms the file name and accepts the whole change in the review. */
async function acceptAllIn(block: Element) {
  fireEvent.submit(block.querySelector("form")!);
  await waitFor(() => expect(block.querySelector(".rd-review .cm-editor")).not.toBeNull());
  fireEvent.click(button(block, "Принять всё")!);
}

describe("markdown view", () => {
  it("shows raw HTML as text and makes no element from it", () => {
    const root = show('<img src=x onerror="alert(1)"> and <script>alert(2)</script>\n\n<div onclick="x()">d</div>');
    expect(root.querySelector("img, script, div div[onclick]")).toBeNull();
    expect(root.textContent).toContain('<img src=x onerror="alert(1)">');
    expect(root.textContent).toContain("<script>alert(2)</script>");
  });

  it.each([
    { source: "[a](https://example.com/x)", href: "https://example.com/x" },
    { source: "<mailto:me@example.com>", href: "mailto:me@example.com" },
    { source: "see https://example.com/p?q=1 now", href: "https://example.com/p?q=1" },
  ])("opens $source in a new window without referrer", ({ source, href }) => {
    const link = show(source).querySelector("a")!;
    expect(link.getAttribute("href")).toBe(href);
    expect(link.getAttribute("target")).toBe("_blank");
    expect(link.getAttribute("rel")).toBe("noopener noreferrer");
    expect(link.getAttribute("referrerpolicy")).toBe("no-referrer");
  });

  it.each(["[a](JaVaScRiPt:alert(1))", "[a](data:text/html,x)", "[a](/workspace/)", "[a](#top)", "[a](file:///etc/passwd)", "[a](ftp://x.org/f)"])(
    "keeps the text of %s but no link",
    (source) => {
      const root = show(source);
      expect(root.querySelector("a")).toBeNull();
      expect(root.textContent).toContain("a");
    },
  );

  it("shows an outside image's address and loads it only on click", () => {
    const root = show("![chart](https://img.example.com/c.png?chat=secret)");
    expect(root.querySelector("img")).toBeNull();
    const button = root.querySelector("button.rd-image")!;
    expect(button.textContent).toContain("https://img.example.com/c.png?chat=secret");
    fireEvent.click(button);
    const img = root.querySelector("img")!;
    expect(img.getAttribute("src")).toBe("https://img.example.com/c.png?chat=secret");
    expect(img.getAttribute("referrerpolicy")).toBe("no-referrer");
  });

  it("never offers to load an image that is not a web address", () => {
    const root = show("![x](data:image/svg+xml;base64,PHN2Zz4=)");
    expect(root.querySelector("img, button.rd-image")).toBeNull();
  });

  it.each([
    { source: "```ts src/util/a.ts title\nconst a = 1;\n```", lang: "ts", file: "src/util/a.ts", code: "const a = 1;" },
    { source: "```js\nx()\n```", lang: "js", file: "snippet.js", code: "x()" },
    { source: "```klingon\n\n```", lang: "klingon", file: "snippet.txt", code: "" },
    { source: "    indented\n    code", lang: "text", file: "snippet.txt", code: "indented\ncode" },
  ])("code block $lang applies to $file", async ({ source, lang, file, code }) => {
    const onApply = vi.fn();
    const files = memoryFiles({ [file]: "old\n" });
    const root = show(source, onApply, files);
    expect(root.querySelector(".rd-code-lang")!.textContent).toBe(lang);
    expect(root.querySelector(".rd-code-body code")!.textContent).toBe(code);
    fireEvent.click(button(root, "Применить")!);
    const input = root.querySelector<HTMLInputElement>(".rd-code-ask input")!;
    expect(input.value).toBe(file);
    await acceptAllIn(root);
    await waitFor(() => expect(onApply).toHaveBeenCalledWith({ name: file, code }));
    expect(files.texts.get(file)).toBe(code === "" ? "" : code + "\n");
    expect(root.querySelector(".rd-chip.rd-ok")!.textContent).toContain(file);
    expect(root.textContent).not.toContain("Применить");
  });

  it("shows Applied only after the write went through, and undoes it while the file is unchanged", async () => {
    const onApply = vi.fn();
    const files = memoryFiles({ "a.py": "x = 1\n" });
    const root = show("```py a.py\nx = 2\n```", onApply, files);
    fireEvent.click(button(root, "Применить")!);
    fireEvent.input(root.querySelector("input")!, { target: { value: "a.py" } });
    fireEvent.submit(root.querySelector("form")!);
    await waitFor(() => expect(root.querySelector(".rd-review .cm-editor")).not.toBeNull());
    // Someone writes the file while the review is open: the write is refused and nothing claims success.
    files.texts.set("a.py", "x = 3\n");
    await files.save("a.py", "x = 3\n", { eol: "\n", bom: false }, "a.py@0");
    fireEvent.click(button(root, "Принять всё")!);
    await waitFor(() => expect(root.querySelector("[role=alert]")!.textContent).toBe("Файл изменился с тех пор — ничего не записано"));
    expect(root.querySelector(".rd-chip.rd-ok")).toBeNull();
    expect(onApply).not.toHaveBeenCalled();
    expect(files.texts.get("a.py")).toBe("x = 3\n");

    // Applied against the file as it is now, then taken back.
    fireEvent.click(button(root, "Применить")!);
    await acceptAllIn(root);
    await waitFor(() => expect(root.querySelector(".rd-chip.rd-ok")).not.toBeNull());
    expect(files.texts.get("a.py")).toBe("x = 2\n");
    fireEvent.click(button(root, "Отменить применение")!);
    await waitFor(() => expect(root.textContent).toContain("Применение отменено"));
    expect(files.texts.get("a.py")).toBe("x = 3\n");
  });

  it("applies to snippet.txt when the name is cleared, and offers nothing after a reject", async () => {
    const onApply = vi.fn();
    const root = show("```py\nprint(1)\n```\n\n```py\nprint(2)\n```", onApply);
    const [first, second] = [...root.querySelectorAll(".rd-code")];
    fireEvent.click([...first!.querySelectorAll("button")].find((b) => b.textContent!.includes("Применить"))!);
    fireEvent.input(first!.querySelector("input")!, { target: { value: "   " } });
    await acceptAllIn(first!);
    await waitFor(() => expect(onApply).toHaveBeenCalledWith({ name: "snippet.txt", code: "print(1)" }));
    fireEvent.click([...second!.querySelectorAll("button")].find((b) => b.textContent!.includes("Отклонить"))!);
    expect(second!.querySelector(".rd-chip")!.textContent).toContain("Отклонить");
    expect([...second!.querySelectorAll("button")].some((b) => b.textContent!.includes("Применить"))).toBe(false);
  });

  it("keeps inline code inline and offers no apply where apply is off", () => {
    const root = show("run `npm test` now\n\n```sh\nls\n```");
    expect(root.querySelectorAll(".rd-code")).toHaveLength(1);
    expect(root.querySelector("code.md-code-inline")!.textContent).toBe("npm test");
    expect(root.textContent).not.toContain("Применить");
  });

  it("draws tables, strikethrough and footnotes without ids taken from the text", () => {
    const root = show("| a | b |\n|:-|-:|\n| 1 | 2 |\n\n~~gone~~ claim[^note]\n\n[^note]: source");
    expect(root.querySelector(".md-table table td")!.getAttribute("style")).toContain("left");
    expect(root.querySelector("s")!.textContent).toBe("gone");
    expect(root.querySelector(".md-fn-ref")!.textContent).toBe("[1]");
    expect(root.querySelector(".md-footnotes li")!.textContent).toContain("source");
    expect(root.querySelector("[id]")).toBeNull();
    expect(root.querySelector("a[href^='#']")).toBeNull();
  });
});
