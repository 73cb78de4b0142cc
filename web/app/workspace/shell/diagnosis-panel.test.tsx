import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render } from "@testing-library/preact";
import type { TaskDiagnosis } from "@quorix/protocol";
import { locale } from "../../../lib/i18n/index.ts";
import { DiagnosisBody, DiagnosisPanel, panelBounds } from "./diagnosis-panel.tsx";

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

describe("diagnosis panel", () => {
  it.each([
    // Desktop: the main area right of the sidebar, the chat's bar 150 px high at the bottom.
    { main: { top: 56, left: 280, right: 1440 }, bar: { top: 750 }, viewport: { width: 1440, height: 900 }, want: { top: 64, right: 8, bottom: 158, maxWidth: 1144 } },
    // Phone: the main area is the whole width; the bar with Stop starts at 600.
    { main: { top: 52, left: 0, right: 390 }, bar: { top: 600 }, viewport: { width: 390, height: 844 }, want: { top: 60, right: 8, bottom: 252, maxWidth: 374 } },
    { main: null, bar: null, viewport: { width: 800, height: 600 }, want: { top: 8, right: 8, bottom: 8, maxWidth: 784 } },
  ])("keeps above the chat's bar and inside the main area", ({ main, bar, viewport, want }) => {
    expect(panelBounds(main, bar, viewport)).toEqual(want);
  });

  it("closes with Escape and with its button, but leaves an Escape something nearer took", () => {
    const onClose = vi.fn();
    const view = render(<DiagnosisPanel taskId="t1" onClose={onClose} />);
    const taken = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
    taken.preventDefault();
    document.dispatchEvent(taken);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(document, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(1);
    fireEvent.click(view.getByRole("button", { name: "Закрыть диагностику (Esc)" }));
    expect(onClose).toHaveBeenCalledTimes(2);
    // It does not block the page: no modal dialog, no backdrop.
    expect(document.querySelector("[aria-modal]")).toBeNull();
  });
});
