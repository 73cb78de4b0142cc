import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { advance, fakeService, settle, useFakeClock } from "./fake-service.testing.ts";
import { LimitsDialog } from "./limits-dialog.tsx";

vi.mock("../lib/agent.ts", () => ({ openExternal: vi.fn(async () => {}) }));

const LIMITS = {
  plan_code: "free",
  limits_exhausted: false,
  window_hours: 5,
  next_reset: "2026-12-13T15:00:00Z",
  paused_tasks: 0,
  tokens_used: 30000,
  tokens_limit: 40000,
  tokens_used_week: 4000,
  tokens_limit_week: 40000,
};

beforeEach(() => useFakeClock());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

/** Name, shown value and arc colour of each ring, left to right. */
function rings() {
  return [...document.querySelectorAll(".usage-ring")].map((ring) => [
    ring.getAttribute("aria-label"),
    ring.querySelector(".usage-ring-arc")!.getAttribute("stroke"),
  ]);
}

describe("limits dialog", () => {
  it.each([
    ["a five-hour window, counted from the counters", {}, [["5 ч 25%", "var(--warn)"], ["Неделя 90%", "var(--accent)"]]],
    ["a day window", { window_hours: 0 }, [["День 25%", "var(--warn)"], ["Неделя 90%", "var(--accent)"]]],
    ["the service's own remaining figures", { pct_left: { short: 8, week: 130, month: 50 } }, [["5 ч 8%", "var(--err)"], ["Неделя 100%", "var(--accent)"]]],
  ])("%s", async (_name, fields, expected) => {
    fakeService({ "GET /limits/me": [{ body: { ...LIMITS, ...fields } }] });
    render(<LimitsDialog onClose={() => {}} />);
    expect(screen.getByText("...")).toBeTruthy();
    await settle();
    expect(rings()).toEqual(expected);
  });

  it("shows an exhausted plan, paused tasks and the reset time", async () => {
    fakeService({ "GET /limits/me": [{ body: { ...LIMITS, limits_exhausted: true, paused_tasks: 2 } }] });
    render(<LimitsDialog onClose={() => {}} />);
    await settle();
    expect(screen.getByText("Тариф: Бесплатный")).toBeTruthy();
    expect(screen.getByText("Лимит исчерпан — работа продолжится автоматически")).toBeTruthy();
    expect(screen.getByText("Задач на паузе: 2")).toBeTruthy();
    // The page's language decides, not the browser's: a Russian date and 24-hour time.
    const reset = new Date(LIMITS.next_reset);
    const two = (n: number) => String(n).padStart(2, "0");
    const shown = `${two(reset.getDate())}.${two(reset.getMonth() + 1)}.${reset.getFullYear()}, ${two(reset.getHours())}:${two(reset.getMinutes())}`;
    expect(screen.getByText("Сброс лимитов: " + shown)).toBeTruthy();
  });

  it("shows a failed load as text, never as the service's code", async () => {
    fakeService({ "GET /limits/me": [{ status: 500, body: { detail: "limits_down" } }] });
    render(<LimitsDialog onClose={() => {}} />);
    await settle();
    expect(screen.getByText("Сервис временно недоступен. Попробуйте чуть позже")).toBeTruthy();
    expect(screen.queryByText("...")).toBeNull();
  });

  it("returns from a paid plan with a notice and fresh limits", async () => {
    const service = fakeService({
      "GET /limits/me": [{ body: LIMITS }, { body: { ...LIMITS, plan_code: "start" } }],
      "GET /subscriptions/plans": [{ body: [{ code: "start", name_ru: "Старт", price_rub: 1000 }] }],
      "GET /auth/me": [{ body: { email: "a@b.co" } }],
      "POST /payments/create": [{ body: { activated: true } }],
    });
    render(<LimitsDialog onClose={() => {}} />);
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Повысить тариф" }));
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Оплатить" }));
    // The reload runs from an effect, which Preact starts on its after-paint timer.
    await advance(100);
    await settle();
    expect(screen.getByText("Тариф подключён · start")).toBeTruthy();
    expect(screen.getByText("Тариф: Старт")).toBeTruthy();
    expect(service.calls("GET", "/limits/me").length).toBe(2);
  });

  it("closes from the ✕ button, a click outside and Escape, not from a click inside", async () => {
    fakeService({ "GET /limits/me": [{ body: LIMITS }] });
    const onClose = vi.fn();
    render(<LimitsDialog onClose={onClose} />);
    await settle();
    fireEvent.click(screen.getByRole("dialog"));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("dialog").parentElement!);
    fireEvent.click(screen.getByRole("button", { name: "Закрыть" }));
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(3);
  });
});
