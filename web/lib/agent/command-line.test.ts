import { afterEach, describe, expect, it, vi } from "vitest";
import { commandToString, localShell, quoteShellArg } from "./command-line.ts";

afterEach(() => vi.unstubAllGlobals());

describe("quoteShellArg", () => {
  it.each([
    { word: "ls", cmd: "ls", sh: "ls" },
    { word: "-la", cmd: "-la", sh: "-la" },
    { word: "C:\\p\\a_b@c%d+e=f:g,h.i/j", cmd: "C:\\p\\a_b@c%d+e=f:g,h.i/j", sh: "C:\\p\\a_b@c%d+e=f:g,h.i/j" },
    { word: "2>&1", cmd: "2>&1", sh: "2>&1" },
    { word: "&&", cmd: "&&", sh: "&&" },
    { word: ">>", cmd: ">>", sh: ">>" },
    { word: "", cmd: '""', sh: "''" },
    { word: "a b", cmd: '"a b"', sh: "'a b'" },
    { word: "$HOME/x", cmd: '"`$HOME/x"', sh: "'$HOME/x'" },
    { word: "say \"hi\"", cmd: '"say \\"hi\\""', sh: "'say \"hi\"'" },
    { word: "a`b", cmd: '"a``b"', sh: "'a`b'" },
    { word: "it's", cmd: '"it\'s"', sh: "'it'\\''s'" },
    { word: "$(rm -rf ~)", cmd: '"`$(rm -rf ~)"', sh: "'$(rm -rf ~)'" },
    { word: "привет", cmd: '"привет"', sh: "'привет'" },
  ])("$word", ({ word, cmd, sh }) => {
    expect(quoteShellArg(word, "cmd")).toBe(cmd);
    expect(quoteShellArg(word, "sh")).toBe(sh);
  });
});

describe("commandToString", () => {
  it.each([
    { cmd: ["bash", "-lc", "ls -la | wc"], shell: "sh", expected: "ls -la | wc" },
    { cmd: ["sh", "-c", "echo", "$HOME"], shell: "cmd", expected: "echo $HOME" },
    { cmd: ["echo", "a b"], shell: "cmd", expected: 'echo "a b"' },
    { cmd: ["echo", "a b"], shell: "sh", expected: "echo 'a b'" },
    { cmd: ["echo", "$HOME/x"], shell: "cmd", expected: 'echo "`$HOME/x"' },
    { cmd: ["npm", "test", "2>&1", "|", "tee", "log.txt"], shell: "sh", expected: "npm test 2>&1 | tee log.txt" },
    { cmd: ["bash", "script.sh"], shell: "sh", expected: "bash script.sh" },
    { cmd: ["node", 1, null], shell: "sh", expected: "node 1 ''" },
    { cmd: [], shell: "sh", expected: "" },
    // A text is already a command line.
    { cmd: "npm run build && npm test", shell: "sh", expected: "npm run build && npm test" },
    { cmd: null, shell: "cmd", expected: '""' },
    { cmd: 42, shell: "sh", expected: "42" },
  ] as const)("$cmd for $shell → $expected", ({ cmd, shell, expected }) => {
    expect(commandToString(cmd, shell)).toBe(expected);
  });
});

describe("localShell", () => {
  it.each([
    { platform: "Win32", userAgent: "", expected: "cmd" },
    { platform: "", userAgent: "Mozilla/5.0 (Windows NT 10.0; Win64; x64)", expected: "cmd" },
    { platform: "Linux x86_64", userAgent: "Mozilla/5.0 (X11; Linux x86_64)", expected: "sh" },
    { platform: "MacIntel", userAgent: "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", expected: "sh" },
  ])("$platform / $userAgent → $expected", ({ platform, userAgent, expected }) => {
    vi.stubGlobal("navigator", { platform, userAgent });
    expect(localShell()).toBe(expected);
  });
});
