import { afterEach, describe, expect, it } from "vitest";
import { locale } from "../../../lib/i18n/index.ts";
import { serverFilePath } from "./chat-store.ts";
import { localRunNotice, shellCard, terminalEcho } from "./local-run.ts";
import { modelName, replyMeta } from "./reply-meta.ts";

afterEach(() => {
  locale.value = "ru";
});

describe("terminal echo of a local run", () => {
  it("shows the line dimmed, output with CR LF, errors in red and a green exit 0", () => {
    expect(terminalEcho("ls -a", { returncode: 0, stdout: "a\nb", stderr: "" })).toBe(
      "\r\n\x1b[2m$ ls -a\x1b[0m\r\na\r\nb\r\n\x1b[32m✓ Готово — exit 0\x1b[0m\r\n",
    );
    expect(terminalEcho("$ cat x", { returncode: 1, stdout: "", stderr: "no such file\r\n" })).toBe(
      "\r\n\x1b[2m$ $ cat x\x1b[0m\r\n\x1b[31mno such file\r\n\x1b[0m\x1b[31m✗ exit 1\x1b[0m\r\n",
    );
  });

  it.each([
    [0, "✓ Готово — exit 0"],
    [127, "✗ exit 127"],
    [null, "✗ exit —"],
  ] as const)("notice for exit %s", (code, want) => {
    expect(localRunNotice(code).content).toBe(want);
  });
});

describe("chat card of a local run", () => {
  it.each([
    {
      name: "output and errors with the exit code",
      line: "ls -a",
      answer: { returncode: 2, stdout: "a\nb\n", stderr: "ls: cannot access 'x'\n" },
      card: { icon: "$", label: "ls", head: "ls -a → exit 2", color: "warn", body: "```\na\nb\nls: cannot access 'x'\n```", openAtFirst: true },
    },
    {
      name: "backticks in the output lengthen the fence",
      line: "cat README.md",
      answer: { returncode: 0, stdout: "```js\nx\n```", stderr: "" },
      card: { label: "cat", head: "cat README.md → exit 0", color: "accent-cyan", body: "````\n```js\nx\n```\n````" },
    },
  ])("$name", ({ line, answer, card }) => {
    expect(shellCard(line, answer)).toMatchObject(card);
  });

  it("has no body without output", () => {
    expect("body" in shellCard("true", { returncode: 0, stdout: "", stderr: "\n" })).toBe(false);
  });

  it("keeps the end of a long output", () => {
    const body = shellCard("seq 100000", { returncode: 0, stdout: "x".repeat(20000) + "END", stderr: "" }).body!;
    expect(body.length).toBeLessThan(8100);
    expect(body).toMatch(/^```\n…\nx+END\n```$/);
    expect(shellCard("seq 100000", { returncode: 0, stdout: "1\n".repeat(40), stderr: "" }).openAtFirst).toBeUndefined();
  });
});

describe("server path of an applied file", () => {
  it.each([
    ["/workspace/demo", "src/app.py", "demo/src/app.py"],
    ["/workspace/", "app.py", "app.py"],
    ["/workspace", "app.py", "app.py"],
    ["", "app.py", "app.py"],
    ["/workspaces/x", "a", "/workspaces/x/a"],
  ])("%s + %s", (dir, name, want) => {
    expect(serverFilePath(dir, name)).toBe(want);
  });
});

describe("reply meta", () => {
  const models = {
    defaults: [{ id: "coder-m", name: "Quorix Coder M" }],
    available: [],
    levels: [{ id: "deep", name_ru: "Глубокий", name_en: "Deep", hint_ru: "", hint_en: "" }],
  };

  it("names the model, a depth level in the interface language, else the id", () => {
    expect(modelName("coder-m", models)).toBe("Quorix Coder M");
    expect(modelName("deep", models)).toBe("Глубокий");
    locale.value = "en";
    expect(modelName("deep", models)).toBe("Deep");
    expect(modelName("other", models)).toBe("other");
    expect(modelName("coder-m", null)).toBe("coder-m");
  });

  it("fills tokens and cost with 0 and names a fallback only when one answered", () => {
    expect(replyMeta({ content: "x", model: "coder-m", fallback_model: null }, models)).toEqual({
      model: "coder-m", name: "Quorix Coder M", tokens: 0, cost_minor: 0,
    });
    expect(replyMeta({ model: "", fallback_model: "deep", tokens: 90, cost_minor: 12 }, models)).toEqual({
      tokens: 90, cost_minor: 12, fallback_model: "deep", fallback_name: "Глубокий",
    });
  });
});
