import { afterEach, describe, expect, it } from "vitest";
import { locale, t } from "../../lib/i18n/index.ts";

afterEach(() => {
  locale.value = "ru";
});
import { emptyHistoryKey, feedLook, withoutRepeatedEnds } from "./feed-look.ts";

// Lines as the reference service writes them for the live feed.
describe("a live-feed line", () => {
  it.each([
    ["task_done", "Задача завершена: done", "check", "ok", "mapFeedEndDone"],
    ["task_done", "Task finished: cancelled", "stop", "muted", "mapFeedEndCancelled"],
    ["task_done", "Задача завершена: failed", "cross", "err", "mapFeedEndFailed"],
    ["task_done", "Задача завершена: paused", "dot", "plain", null],
    ["task_cancelled", "Задача остановлена", "stop", "muted", "mapFeedEndCancelled"],
    ["task_completed", "Задача выполнена", "flag", "ok", "mapFeedEndDone"],
    ["task_started", "Задача запущена", "start", "start", "mapFeedStarted"],
    ["task_report", "## Готово", "report", "plain", null],
    ["approval_decided", "Решение: rejected", "decision", "warn", "mapFeedRejected"],
    ["approval_decided", "Decision: approved", "decision", "plain", "mapFeedApproved"],
    ["something_new", "whatever", "dot", "plain", null],
  ] as const)("%s %j is marked %s in the %s tone", (kind, text, mark, tone, key) => {
    const look = feedLook({ kind, text, title: "t" });
    expect([look.mark, look.tone, look.key]).toEqual([mark, tone, key]);
  });

  it.each([
    { lang: "en", kind: "plan_ready", text: "План готов: шагов 1", want: "Plan ready: 1 step" },
    { lang: "en", kind: "plan_ready", text: "Plan ready: 3 steps", want: "Plan ready: 3 steps" },
    { lang: "ru", kind: "plan_ready", text: "Plan ready: 3 steps", want: "План готов: 3 шага" },
    { lang: "en", kind: "patch_applied", text: "Файлы: src/app.py, README.md", want: "Files: src/app.py, README.md" },
  ] as const)("$kind $text reads $want in $lang", ({ lang, kind, text, want }) => {
    locale.value = lang;
    const look = feedLook({ kind, text, title: "t" });
    expect(t(look.key!, look.values).replace(/\u00a0/g, " ")).toBe(want);
  });

  it("never gives a stopped or failed task the success tone", () => {
    for (const status of ["cancelled", "failed", "", "done_but_not_quite"]) {
      expect(feedLook({ kind: "task_done", text: "Задача завершена: " + status, title: "t" }).tone).not.toBe("ok");
    }
  });

  it.each([
    ["## Отчёт\n\nСоздан `app.py`", "Отчёт Создан app.py"],
    ["**Шаг 1**: создать `main.go`", "Шаг 1: создать main.go"],
    ["", "Заголовок задачи"],
  ])("reads the agents' markdown %j as the words %j", (text, plain) => {
    expect(feedLook({ kind: "task_report", text, title: "Заголовок задачи" }).text).toBe(plain);
  });
});

describe("an empty history", () => {
  it.each([
    [{ branch: "", commit: "" }, "mapHistoryNoRepo"],
    [{}, "mapHistoryNoRepo"],
    [{ branch: "main", commit: "" }, "mapHistoryNoCommits"],
  ] as const)("%j says %s", (snapshot, key) => {
    expect(emptyHistoryKey(snapshot)).toBe(key);
  });
});

describe("one end, one line", () => {
  it("drops a finished line whose end the line below already tells, and keeps one that stands alone", () => {
    const feed = [
      { id: 6, kind: "task_done", title: "B" },
      { id: 5, kind: "task_cancelled", title: "B" },
      { id: 4, kind: "task_done", title: "A" },
      { id: 3, kind: "task_completed", title: "A" },
      { id: 2, kind: "task_done", title: "C" },
      { id: 1, kind: "task_failed", title: "D" },
    ];
    expect(withoutRepeatedEnds(feed).map((event) => event.id)).toEqual([5, 3, 2, 1]);
  });
});
