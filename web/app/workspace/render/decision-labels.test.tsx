import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, render } from "@testing-library/preact";
import type { ChatMessage } from "../chat/types.ts";
import { locale } from "../../../lib/i18n/index.ts";
import { decidedText } from "./decided-mark.tsx";
import { MessageView } from "./message-view.tsx";

afterEach(() => {
  cleanup();
  locale.value = "ru";
});

function show(message: ChatMessage) {
  const view = render(<MessageView message={message} busy={false} onOption={vi.fn()} onApprove={vi.fn()} onReject={vi.fn()} onApplyCode={vi.fn()} />);
  return view.container;
}

const file = { path: "a.py", content: "print(1)\n", diff: "" };

describe("a request for consent says what approving does", () => {
  it.each([
    { name: "a server approval with files applies them", message: { confirmCmd: "approval:a1", patch: [file] }, ru: ["Применить", "Отклонить"], en: ["Apply", "Reject"] },
    { name: "a command line runs", message: { confirmCmd: "npm test" }, ru: ["Выполнить", "Отклонить"], en: ["Run", "Reject"] },
    { name: "an approval of neither kind is approved", message: { confirmCmd: "approval:a2" }, ru: ["Одобрить", "Отклонить"], en: ["Approve", "Reject"] },
  ])("$name", ({ message, ru, en }) => {
    const labels = () => [...show({ role: "assistant", content: "ask", ...message }).querySelectorAll(".rd-decision-btn")].map((b) => b.textContent!.trim());
    expect(labels()).toEqual(ru);
    cleanup();
    locale.value = "en";
    expect(labels()).toEqual(en);
  });
});

describe("a decided request", () => {
  it("shows its outcome and time in place of the buttons, with its files folded", () => {
    const at = new Date(2026, 11, 14, 14, 2).toISOString();
    const root = show({ role: "assistant", content: "Изменение файлов: a.py", patch: [file], decided: { decision: "approved", at } });
    expect(root.querySelector(".rd-decision")).toBeNull();
    expect(root.querySelector(".rd-decided")!.textContent).toBe(decidedText({ decision: "approved", at }));
    expect(root.querySelector("time")!.getAttribute("datetime")).toBe(at);
    expect(root.querySelector<HTMLDetailsElement>("details.rd-patch")!.open).toBe(false);
    expect(root.textContent).not.toContain("Нужно ваше подтверждение");
  });

  it.each([
    { decision: "approved", at: "2026-12-14T14:02:00", now: "2026-12-14T18:00:00", ru: "Одобрено в 14:02", en: /^Approved at 2:02\sPM$/u },
    { decision: "rejected", at: "2026-12-13T09:05:00", now: "2026-12-14T18:00:00", ru: "Отклонено 13.12.2026 в 09:05", en: /^Rejected on 12\/13\/26 at 9:05\sAM$/u },
    { decision: "expired", at: "", now: "2026-12-14T18:00:00", ru: "Срок решения истёк", en: /^Expired$/ },
    { decision: "approved", at: "not a time", now: "2026-12-14T18:00:00", ru: "Одобрено", en: /^Approved$/ },
  ] as const)("writes $decision at '$at' in the interface language", ({ decision, at, now, ru, en }) => {
    const decided = { decision, at: at === "" || at === "not a time" ? at : new Date(at).toISOString() };
    expect(decidedText(decided, new Date(now))).toBe(ru);
    locale.value = "en";
    expect(decidedText(decided, new Date(now))).toMatch(en);
  });

  it("draws nothing for an outcome it does not know (stored chats are outside data)", () => {
    const root = show({ role: "assistant", content: "x", decided: { decision: "maybe" as never, at: "" } });
    expect(root.querySelector(".rd-decided")).toBeNull();
  });
});

describe("a task report's footer", () => {
  it("is drawn with an icon instead of the robot emoji, under the report", () => {
    const root = show({ role: "assistant", content: "Готово: два файла.\n\n---\n\u{1F916} scripted-1 · 3 с" });
    const footer = root.querySelector(".rd-report-footer")!;
    expect(footer.textContent).toBe("scripted-1 · 3 с");
    expect(footer.querySelector("svg")).not.toBeNull();
    expect(root.textContent).not.toMatch(/\u{1F916}/u);
    expect(root.querySelector(".md")!.textContent).toBe("Готово: два файла.");
  });
});

describe("our own notices", () => {
  it.each([
    { name: "a picture inside a notice", message: { role: "system", content: "💡 Источники не найдены — проиндексируйте проект кнопкой 🧠 в редакторе" }, text: "Источники не найдены — проиндексируйте проект кнопкой  в редакторе", icons: 2 },
    { name: "the attached-file line", message: { role: "user", content: "📎 Прикреплён файл: a.txt (5 Б)" }, text: "Прикреплён файл: a.txt (5 Б)", icons: 1 },
  ] as const)("draw $name as icons, keeping the symbols for assistive technology", ({ message, text, icons }) => {
    const root = show({ ...message });
    expect(root.querySelectorAll("svg")).toHaveLength(icons);
    // What is drawn as text holds no emoji; the symbols stay only as hidden text or picture names.
    const drawn = [...root.querySelectorAll(".rd-bubble-content")].map((el) => {
      const copy = el.cloneNode(true) as Element;
      copy.querySelectorAll(".rd-sr-only, [role=img]").forEach((hidden) => hidden.remove());
      return copy.textContent;
    });
    expect(drawn).toEqual([text]);
  });
});
