import { describe, expect, it } from "vitest";
import { defaultFileName } from "./code-file-name.ts";

describe("default file name of a code block", () => {
  it.each([
    { language: "ts", meta: "src/app/main.ts", want: "src/app/main.ts" },
    { language: "python", meta: "title=x ./tools/run.py", want: "tools/run.py" },
    { language: "sh", meta: "/etc/hosts.conf", want: "etc/hosts.conf" },
    { language: "js", meta: "", want: "snippet.js" },
    { language: "YAML", meta: "", want: "snippet.yml" },
    { language: "csharp", meta: "no file here", want: "snippet.cs" },
    { language: "brainfuck", meta: "", want: "snippet.txt" },
    { language: "", meta: "", want: "snippet.txt" },
    { language: "toString", meta: "", want: "snippet.txt" },
    { language: "js", meta: "Makefile", want: "snippet.js" },
    { language: "sh", meta: "../../.bashrc.sh", want: "snippet.sh" },
    { language: "py", meta: "src/../../x.py ok/y.py", want: "ok/y.py" },
    { language: "js", meta: "a.b$c.js", want: "snippet.js" },
  ])("$language + '$meta' gives $want", ({ language, meta, want }) => {
    expect(defaultFileName(language, meta)).toBe(want);
  });
});
