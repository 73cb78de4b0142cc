import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { SHELL_OPERATORS } from "../../../../lib/agent.ts";
import { LISTING_COMMAND, parseListing, readCommand } from "./local-commands.ts";

describe("parseListing", () => {
  it.each([
    { line: "f ./my file.txt", want: [] },
    { line: "d ./src", want: [{ path: "src", type: "dir" }] },
    { line: "l ./link", want: [{ path: "link", type: "file" }] },
    { line: "f ./it's.py", want: [{ path: "it's.py", type: "file" }] },
    { line: "f ./a'b'c/d.md", want: [{ path: "a'b'c/d.md", type: "file" }] },
    { line: "d .", want: [] },
    { line: "d ./", want: [] },
    { line: "   f ./padded.ts   ", want: [{ path: "padded.ts", type: "file" }] },
    { line: "f  ./two-blanks", want: [] },
    { line: "", want: [] },
    { line: "p ./fifo", want: [{ path: "fifo", type: "file" }] },
    { line: "f src/no-dot.ts", want: [{ path: "src/no-dot.ts", type: "file" }] },
  ])("$line", ({ line, want }) => {
    expect(parseListing(line)).toEqual(want);
  });

  it("keeps the first 200 lines of a longer listing", () => {
    const lines = Array.from({ length: 250 }, (_, i) => "f ./file-" + i + ".txt").join("\n");
    const entries = parseListing(lines);
    expect(entries).toHaveLength(200);
    expect(entries.at(-1)).toEqual({ path: "file-199.txt", type: "file" });
  });

  it("reads find's own output in order, one entry a line", () => {
    expect(parseListing("d .\nd ./src\nf ./src/main.py\r\nf ./README.md\n")).toEqual([
      { path: "src", type: "dir" },
      { path: "src/main.py", type: "file" },
      { path: "README.md", type: "file" },
    ]);
  });
});

describe("the commands in a real shell", () => {
  const folder = mkdtempSync(join(tmpdir(), "quorix-files-"));
  afterAll(() => rmSync(folder, { recursive: true, force: true }));
  const sh = (line: string) => execFileSync("sh", ["-c", line], { cwd: folder, encoding: "utf8" });

  it.each([
    "plain.txt",
    "it's.txt",
    "'; touch pwned; '",
    "a''b",
    "-n",
    "$(touch pwned).txt",
  ])("cat reads %s and nothing else runs", (name) => {
    writeFileSync(join(folder, name), "content of " + name);
    expect(sh(readCommand(name))).toBe("content of " + name);
    expect(sh("ls")).not.toContain("pwned\n");
  });

  it("the listing command is one plain find, which the local agent runs without asking the person", () => {
    const words = LISTING_COMMAND.replace(/'[^']*'/g, "''").split(/\s+/);
    expect(words.filter((word) => SHELL_OPERATORS.includes(word) || /[|;&<>]/.test(word))).toEqual([]);
  });

  it("the listing command lists kinds and paths, skipping .git and node_modules", () => {
    execFileSync("sh", ["-c", "mkdir -p src .git/objects node_modules/x && touch src/main.py .git/HEAD node_modules/x/i.js"], { cwd: folder });
    const entries = parseListing(sh(LISTING_COMMAND));
    expect(entries).toContainEqual({ path: "src", type: "dir" });
    expect(entries).toContainEqual({ path: "src/main.py", type: "file" });
    expect(entries.some((entry) => entry.path.startsWith(".git") || entry.path.startsWith("node_modules"))).toBe(false);
  });
});
