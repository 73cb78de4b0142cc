import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render } from "@testing-library/preact";
import { MarkdownView } from "./markdown-view.tsx";
import { RenderActionsContext } from "./render-actions.ts";

afterEach(cleanup);

function show(source: string, onApplyCode?: (r: { name: string; code: string }) => void) {
  return render(
    <RenderActionsContext.Provider value={{ applyEnabled: !!onApplyCode, onApplyCode }}>
      <MarkdownView source={source} />
    </RenderActionsContext.Provider>,
  ).container;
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
  ])("code block $lang applies to $file", ({ source, lang, file, code }) => {
    const onApply = vi.fn();
    const root = show(source, onApply);
    expect(root.querySelector(".rd-code-lang")!.textContent).toBe(lang);
    expect(root.querySelector(".rd-code-body code")!.textContent).toBe(code);
    fireEvent.click([...root.querySelectorAll("button")].find((b) => b.textContent!.includes("Применить"))!);
    const input = root.querySelector<HTMLInputElement>(".rd-code-ask input")!;
    expect(input.value).toBe(file);
    fireEvent.submit(root.querySelector("form")!);
    expect(onApply).toHaveBeenCalledWith({ name: file, code });
    expect(root.querySelector(".rd-chip")!.textContent).toContain(file);
    expect(root.textContent).not.toContain("Применить");
  });

  it("applies to snippet.txt when the name is cleared, and offers nothing after a reject", () => {
    const onApply = vi.fn();
    const root = show("```py\nprint(1)\n```\n\n```py\nprint(2)\n```", onApply);
    const [first, second] = [...root.querySelectorAll(".rd-code")];
    fireEvent.click([...first!.querySelectorAll("button")].find((b) => b.textContent!.includes("Применить"))!);
    fireEvent.input(first!.querySelector("input")!, { target: { value: "   " } });
    fireEvent.submit(first!.querySelector("form")!);
    expect(onApply).toHaveBeenCalledWith({ name: "snippet.txt", code: "print(1)" });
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
