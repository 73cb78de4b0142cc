import { describe, expect, it } from "vitest";
import type { ChatMessage } from "../chat/types.ts";
import { messageParts, splitOptions } from "./message-parts.ts";

const assistant = (content: string, extra: Partial<ChatMessage> = {}): ChatMessage => ({ role: "assistant", content, ...extra });

describe("option markers", () => {
  it.each([
    { text: "Which one?\n[OPTION: Red ] [OPTION:Blue]", want: { text: "Which one?", options: ["Red", "Blue"] } },
    { text: "[OPTION:  ] Only blanks inside", want: { text: "Only blanks inside", options: [] } },
    { text: "No markers [OPTION without close", want: { text: "No markers [OPTION without close", options: [] } },
    { text: "[OPTION:a]\n\n[OPTION:b]", want: { text: "", options: ["a", "b"] } },
  ])("$text", ({ text, want }) => {
    expect(splitOptions(text)).toEqual(want);
  });

  it("prefers the message's own options but still hides the markers", () => {
    expect(messageParts(assistant("Pick [OPTION:x]", { options: ["own"] }))).toMatchObject({ text: "Pick", options: ["own"] });
  });

  it("leaves user text untouched", () => {
    expect(messageParts({ role: "user", content: "[OPTION:x]" })).toEqual({ text: "[OPTION:x]", options: [], tool: null, footer: null });
  });
});

describe("tool kind", () => {
  it.each([
    { text: "\u2328 npm test\nok 12", label: "bash", open: false, head: "npm test", body: "ok 12" },
    { text: "\u2328\uFE0F  ls", label: "bash", open: false, head: "ls", body: "" },
    { text: "\u{1F4DD} **src/app.ts**\n\n```ts\nx\n```", label: "write", open: true, head: "src/app.ts", body: "```ts\nx\n```" },
    { text: "\u{1F4CB} **Plan:** three steps\n1. a", label: "plan", open: true, head: "Plan: three steps", body: "1. a" },
  ])("$label from $text", ({ text, label, open, head, body }) => {
    const tool = messageParts(assistant(text)).tool;
    expect(tool).toMatchObject({ kind: { label, openAtFirst: open }, head, body });
  });

  it.each([
    { why: "an option marker", message: assistant("\u{1F4CB} Plan\n[OPTION:go]") },
    { why: "a pending decision", message: assistant("\u2328 rm -rf build", { confirmCmd: "rm -rf build" }) },
    { why: "a symbol later in the text", message: assistant("See \u{1F4CB} plan") },
    { why: "a user message", message: { role: "user", content: "\u{1F4CB} plan" } as ChatMessage },
  ])("no card with $why", ({ message }) => {
    expect(messageParts(message).tool).toBeNull();
  });
});
