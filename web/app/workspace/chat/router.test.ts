import { describe, expect, it } from "vitest";
import { composeSubmitText, executionOs, fencePastedBlock, isPastedBlock, routeSend, routeSubmit, taskTitle } from "./router.ts";

const idle = { hasPastedBlocks: false, busy: false };

describe("routeSubmit", () => {
  it.each([
    { line: "", want: { kind: "nothing" } },
    { line: "/clear", want: { kind: "slash", name: "clear", argument: "" } },
    { line: "/CLEAR", want: { kind: "slash", name: "clear", argument: "" } },
    { line: "/Editor   src/main.py  ", want: { kind: "slash", name: "editor", argument: "src/main.py" } },
    { line: "/projects", want: { kind: "unknown", word: "/projects" } },
    { line: "/", want: { kind: "nothing" } },
    { line: "/usr/bin/env python3", want: { kind: "send", text: "/usr/bin/env python3" } },
    { line: "build a landing page", want: { kind: "send", text: "build a landing page" } },
  ])("$line", ({ line, want }) => {
    expect(routeSubmit(line, idle)).toEqual(want);
  });

  it("does not run a slash command typed together with a pasted block, and sends nothing", () => {
    const text = composeSubmitText("/clear", ["a\nb\nc\nd\ne\nf"]);
    expect(routeSubmit(text, { hasPastedBlocks: true, busy: false })).toEqual({ kind: "unknown", word: "/clear" });
  });

  it("queues a text while busy, but still answers commands at once", () => {
    expect(routeSubmit("and add tests", { hasPastedBlocks: false, busy: true })).toEqual({ kind: "queue", text: "and add tests" });
    expect(routeSubmit("/help", { hasPastedBlocks: false, busy: true })).toEqual({ kind: "slash", name: "help", argument: "" });
  });
});

describe("routeSend", () => {
  const none = { knowledgeMode: false, hasTask: false };
  it.each([
    { line: "find . -name '*.py'", state: none, want: "shell" },
    { line: "Find the bug in the parser", state: none, want: "task" },
    { line: "g++ main.cpp -o main", state: none, want: "shell" },
    { line: "python3 app.py", state: none, want: "shell" },
    { line: "docker-compose up", state: none, want: "shell" },
    { line: "lsof -i", state: none, want: "task" },
    { line: "ls", state: none, want: "shell" },
    { line: "gitignore the build folder", state: none, want: "task" },
    { line: "./run.sh", state: none, want: "shell" },
    { line: "~/bin/tool", state: none, want: "shell" },
    { line: "$ echo hi", state: none, want: "shell" },
    { line: "/usr/bin/env", state: none, want: "shell" },
    { line: "git status", state: { knowledgeMode: true, hasTask: true }, want: "shell" },
    { line: "how is auth done?", state: { knowledgeMode: true, hasTask: true }, want: "knowledge" },
    { line: "what does main do?  ", state: none, want: "question" },
    { line: "what does main do?", state: { knowledgeMode: false, hasTask: true }, want: "follow-up" },
    { line: "also write tests", state: { knowledgeMode: false, hasTask: true }, want: "follow-up" },
    { line: "write a telegram bot", state: none, want: "task" },
  ])("$line → $want", ({ line, state, want }) => {
    expect(routeSend(line, state)).toBe(want);
  });
});

describe("pasted blocks", () => {
  it.each([
    { text: "1\n2\n3\n4\n5", want: false },
    { text: "1\n2\n3\n4\n5\n6", want: true },
    { text: "1\n2\n3\n4\n5\n", want: false },
    { text: "x".repeat(499), want: false },
    { text: "x".repeat(500), want: true },
  ])("$text.length characters: block $want", ({ text, want }) => {
    expect(isPastedBlock(text)).toBe(want);
  });

  it.each([
    { block: "plain\n\n", want: "```pasted\nplain\n```" },
    { block: "has ``` inside", want: "````pasted\nhas ``` inside\n````" },
    { block: "a ````` run and a ` tick", want: "``````pasted\na ````` run and a ` tick\n``````" },
  ])("fences $block", ({ block, want }) => {
    expect(fencePastedBlock(block)).toBe(want);
  });

  it("joins the input and the blocks with blank lines", () => {
    expect(composeSubmitText("  look at this  ", ["one", "two"])).toBe("look at this\n\n```pasted\none\n```\n\n```pasted\ntwo\n```");
    expect(composeSubmitText("   ", ["one"])).toBe("```pasted\none\n```");
    expect(composeSubmitText(" \n ", [])).toBe("");
  });
});

describe("taskTitle", () => {
  it.each([
    { text: "x".repeat(60), want: "x".repeat(60) },
    { text: "y".repeat(61), want: "y".repeat(57) + "…" },
    { text: "a".repeat(55) + "   bcdef", want: "a".repeat(55) + "…" },
    { text: "😀".repeat(61), want: "😀".repeat(57) + "…" },
  ])("$text.length characters", ({ text, want }) => {
    expect(taskTitle(text)).toBe(want);
  });
});

describe("executionOs", () => {
  it.each([
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "windows"],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", "macos"],
    ["Mozilla/5.0 (X11; Linux x86_64)", "linux"],
    ["SomethingElse/1.0", "windows"],
  ])("%s → %s", (agent, want) => {
    expect(executionOs(agent)).toBe(want);
  });
});
