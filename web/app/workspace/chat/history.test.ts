import { beforeEach, describe, expect, it } from "vitest";
import { loadHistory, saveHistory } from "./history.ts";
import type { ChatMessage } from "./types.ts";

beforeEach(() => localStorage.clear());

describe("chat history storage", () => {
  it("drops approvals and malformed records on load and keeps the last 200", () => {
    const stored: unknown[] = [
      { role: "assistant", content: "⚠️ approve?", confirmCmd: "approval:a1" },
      { role: "assistant", content: "$ rm -rf build", confirmCmd: "rm -rf build" },
      { role: "robot", content: "x" },
      "junk",
      { role: "user" },
      ...Array.from({ length: 205 }, (_, i) => ({ role: "user", content: "m" + i })),
    ];
    localStorage.setItem("quorix_chat_history_p1", JSON.stringify(stored));
    const loaded = loadHistory("p1");
    expect(loaded.length).toBe(200);
    expect(loaded[0]!.content).toBe("m5");
    expect(loadHistory("p2")).toEqual([]);
    localStorage.setItem("quorix_chat_history_p1", "{broken");
    expect(loadHistory("p1")).toEqual([]);
  });

  it("keeps a command awaiting consent, but never the streamed preview or anything without a project", () => {
    const list: ChatMessage[] = [
      { role: "assistant", content: "$ rm x", confirmCmd: "rm x" },
      { role: "assistant", content: "half", streaming: true },
    ];
    saveHistory("p1", list);
    expect(loadHistory("p1")).toEqual([list[0]]);
    saveHistory("", list);
    expect(localStorage.length).toBe(1);
  });
});
