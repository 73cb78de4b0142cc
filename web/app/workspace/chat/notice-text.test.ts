import { afterEach, describe, expect, it } from "vitest";
import { locale } from "../../../lib/i18n/index.ts";
import { endNoticeText } from "./events.ts";
import { loadHistory, saveHistory } from "./history.ts";
import { inCurrentLanguage, noticeMessage } from "./notice-text.ts";
import type { ChatMessage } from "./types.ts";

afterEach(() => {
  locale.value = "ru";
  localStorage.clear();
});

const contents = (messages: ChatMessage[]) => messages.map((m) => m.content);

describe("system notices in the chat", () => {
  it("follow a change of language after being stored, while plain stored notices stay as written", () => {
    locale.value = "ru";
    const written: ChatMessage[] = [
      noticeMessage({ icon: "🚀", key: "taskStarted", values: { title: "Лендинг" } }),
      noticeMessage(endNoticeText("failed", { last_error: null, failure_reason: "verification_failed" })),
      noticeMessage(endNoticeText("failed", { last_error: "disk full", failure_reason: "write_failed" })),
      noticeMessage({ icon: "✓", key: "fileUpdated", tail: ": src/app.ts" }),
      // Kept before notices had keys: only its text.
      { role: "system", content: "✅ Задача выполнена" },
      { role: "user", content: "Привет" },
    ];
    saveHistory("p1", written);
    const stored = loadHistory("p1");

    expect(contents(inCurrentLanguage(stored))).toEqual([
      "🚀 Задача запущена: Лендинг",
      "❌ Задача завершилась с ошибкой: проверка не прошла",
      "❌ Задача завершилась с ошибкой: disk full",
      "✓ Файл обновлён: src/app.ts",
      "✅ Задача выполнена",
      "Привет",
    ]);
    locale.value = "en";
    const english = inCurrentLanguage(stored);
    expect(contents(english)).toEqual([
      "🚀 Task started: Лендинг",
      "❌ Task failed: the check did not pass",
      "❌ Task failed: disk full",
      "✓ File updated: src/app.ts",
      "✅ Задача выполнена",
      "Привет",
    ]);
    // Drawn again in the same language, the list keeps its messages, so nothing redraws.
    expect(inCurrentLanguage(stored).every((m, i) => m === english[i])).toBe(true);
    expect(english[5]).toBe(stored[5]);
  });

  it("shows a damaged stored notice by its stored text", () => {
    locale.value = "en";
    const damaged = [
      { key: "noSuchKey" },
      { key: "taskStarted", values: { title: { key: "constructor" } } },
      { key: "taskStarted", values: ["x"] },
      "taskDoneMsg",
      { key: "taskDoneMsg", icon: 5 },
    ].map((notice) => ({ role: "system", content: "как было", notice }) as unknown as ChatMessage);
    expect(contents(inCurrentLanguage(damaged))).toEqual(damaged.map(() => "как было"));
  });
});
