import { afterEach, describe, expect, it } from "vitest";
import { cleanup, render } from "@testing-library/preact";
import type { TaskDiagnosis } from "@quorix/protocol";
import { locale } from "../../../lib/i18n/index.ts";
import { DiagnosisBody } from "./diagnosis-panel.tsx";

afterEach(() => {
  cleanup();
  locale.value = "ru";
});

describe("diagnosis body", () => {
  it.each([
    {
      lang: "ru",
      diagnosis: { status: "running", stop_reason: "verification_failed", verification: { command: "pytest", exit_code: 1, passed: false } },
      says: ["проверка не прошла", "выполняется", "pytest · код выхода 1"],
    },
    {
      lang: "en",
      diagnosis: { status: "paused_limit", stop_reason: "cancelled_by_user", calls: { total: 3, empty: 0, reasoning_tokens: 1200 } },
      says: ["stopped by you", "paused: the limit is used up", "reasoning tokens: 1,200"],
    },
    {
      lang: "en",
      // A newer service's codes that this build has no words for.
      diagnosis: { status: "thinking_hard", stop_reason: "budget_spent" },
      says: ["budget_spent", "thinking_hard"],
    },
  ] as const)("tells status and stop reason in words in $lang, and an unknown code as it came", ({ lang, diagnosis, says }) => {
    locale.value = lang;
    const text = render(<DiagnosisBody diagnosis={diagnosis as TaskDiagnosis} />).container.textContent!;
    for (const words of says) expect(text).toContain(words);
    if (lang === "ru") expect(text).not.toMatch(/running|verification_failed|exit/);
  });
});
