import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { fakeService, settle, useFakeClock, type FakeReply } from "./fake-service.testing.ts";
import { PlanPicker } from "./plan-picker.tsx";
import { locale } from "../lib/i18n/index.ts";

const openExternal = vi.hoisted(() => vi.fn(async () => {}));
vi.mock("../lib/agent.ts", () => ({ openExternal }));

const PLANS = [
  { code: "pro", name_ru: "Про", name_en: "Pro", price_rub: 7000, tokens_per_day: 700000, messages_per_day: 1500 },
  { code: "free", name_ru: "Free", name_en: "Free", price_rub: 0, tokens_per_day: 28000, messages_per_day: 50 },
  { code: "start", name_ru: "Старт", name_en: "Start", price_rub: 1000, tokens_per_day: 107000, messages_per_day: 200 },
  { code: "basic", name_ru: "", name_en: "Basic", price_rub: 3000, tokens_per_day: 286000, messages_per_day: 600 },
];
const ME = { email: "user@example.com", plan_code: "free" };



function setup(extra: Record<string, FakeReply[]> = {}) {
  const service = fakeService({
    "GET /subscriptions/plans": [{ body: PLANS }],
    "GET /auth/me": [{ body: ME }],
    ...extra,
  });
  const onPaid = vi.fn();
  const view = render(<PlanPicker onPaid={onPaid} onCancel={() => {}} />);
  return { service, onPaid, view };
}

beforeEach(() => useFakeClock());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  openExternal.mockClear();
});

describe("plan picker", () => {
  it("lists paid plans only, cheapest first, named by the locale or by code", async () => {
    setup();
    await settle();
    const names = [...document.querySelectorAll(".plan-card-name")].map((el) => el.textContent);
    // Russian interface; the basic plan has no Russian name.
    expect(names).toEqual(["Старт", "basic", "Про"]);
    expect(screen.getByText("user@example.com").parentElement!.textContent).toBe("Аккаунт: user@example.com · Тариф: Бесплатный");
  });

  it.each([
    ["ru", ["107 000 токенов в день · 200 сообщений в день", "1 000 ₽"]],
    ["en", ["107,000 tokens a day · 200 messages a day", "1,000 ₽"]],
  ] as const)("writes numbers and money the %s way, whatever the browser's language", async (lang, [limits, price]) => {
    locale.value = lang;
    setup();
    await settle();
    const plain = (node: Element | null) => (node?.textContent ?? "").replace(/[\u00a0\u202f]/g, " ");
    expect(plain(document.querySelector(".plan-card-limits"))).toBe(limits);
    expect(plain(document.querySelector(".plan-card-price b"))).toBe(price);
    locale.value = "ru";
  });

  const waits: { name: string; last: FakeReply[]; checks: number; paid: boolean; text?: string }[] = [
    {
      name: "a success for another plan keeps waiting until this plan's",
      last: [{ body: { status: "succeeded", plan_code: "pro" } }, { body: { status: "pending" } }, { body: { status: "succeeded", plan_code: "start" } }],
      checks: 3,
      paid: true,
    },
    { name: "a success without a plan code counts", last: [{ body: { status: "succeeded", plan_code: null } }], checks: 1, paid: true },
    { name: "a cancelled payment ends the wait", last: [{ body: { status: "canceled" } }], checks: 1, paid: false, text: "Оплата отменена" },
    { name: "a failed check ends the wait with its message", last: [{ status: 502, body: { detail: "provider_down" } }], checks: 1, paid: false, text: "Сервис временно недоступен. Попробуйте чуть позже" },
    {
      name: "80 pending checks give up",
      last: [{ body: { status: "pending" } }],
      checks: 80,
      paid: false,
      text: "Оплата пока не подтвердилась. Если деньги списались, тариф включится в течение пары минут — открой лимиты позже.",
    },
  ];
  for (const c of waits) {
    it(c.name, async () => {
      const { service, onPaid } = setup({
        "POST /payments/create": [{ body: { activated: false, confirmation_url: "https://pay.example.com/p/1" } }],
        "GET /payments/last": c.last,
      });
      await settle();
      fireEvent.click(screen.getAllByRole("button", { name: "Оплатить" })[0]!);
      await settle();
      expect(openExternal).toHaveBeenCalledWith("https://pay.example.com/p/1");
      expect(service.calls("POST", "/payments/create")[0]!.body).toEqual({ plan_code: "start", duration_months: 1 });
      expect(screen.getByRole("button", { name: "Ждём подтверждения оплаты…" })).toBeTruthy();
      for (const button of screen.getAllByRole("button").filter((b) => b.classList.contains("btn-primary"))) {
        expect((button as HTMLButtonElement).disabled).toBe(true);
      }
      for (let i = 0; i < 80 + 2; i++) {
        await act(async () => {
          await vi.advanceTimersByTimeAsync(3000);
        });
      }
      expect(service.calls("GET", "/payments/last").length).toBe(c.checks);
      expect(onPaid).toHaveBeenCalledTimes(c.paid ? 1 : 0);
      if (c.paid) expect(onPaid).toHaveBeenCalledWith("start");
      if (c.text) expect(screen.getByText(c.text)).toBeTruthy();
      if (!c.paid) expect(screen.getAllByRole("button", { name: "Оплатить" }).every((b) => !(b as HTMLButtonElement).disabled)).toBe(true);
    });
  }

  it.each([
    ["an activated order is paid at once", { activated: true }, "", true],
    ["an order without a payment address says so", { activated: false, confirmation_url: "" }, "Платёжная ссылка не пришла — попробуй ещё раз", false],
  ])("%s", async (_name, answer, text, paid) => {
    const { onPaid } = setup({ "POST /payments/create": [{ body: answer }] });
    await settle();
    fireEvent.click(screen.getAllByRole("button", { name: "Оплатить" })[1]!);
    await settle();
    expect(openExternal).not.toHaveBeenCalled();
    expect(onPaid).toHaveBeenCalledTimes(paid ? 1 : 0);
    if (text) expect(screen.getByText(text)).toBeTruthy();
  });

  it("stops waiting silently once closed", async () => {
    const { service, view } = setup({
      "POST /payments/create": [{ body: { activated: false, confirmation_url: "https://pay.example.com/p/2" } }],
      "GET /payments/last": [{ body: { status: "pending" } }],
    });
    await settle();
    fireEvent.click(screen.getAllByRole("button", { name: "Оплатить" })[0]!);
    await settle();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(3000);
    });
    expect(service.calls("GET", "/payments/last").length).toBe(1);
    view.unmount();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(3000 * 5);
    });
    expect(service.calls("GET", "/payments/last").length).toBe(1);
  });
});
