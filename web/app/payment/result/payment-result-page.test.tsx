import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, render, screen } from "@testing-library/preact";
import { advance, fakeService, settle, useFakeClock, type FakeReply } from "../../../components/fake-service.testing.ts";
import { setToken, clearToken } from "../../../lib/api.ts";
import { PaymentResultPage } from "./payment-result-page.tsx";

beforeEach(() => {
  useFakeClock();
  setToken("session-1");
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  clearToken();
});

describe("payment result page", () => {
  const cases: { name: string; replies: FakeReply[]; requests: number; text: string }[] = [
    { name: "pending for ever stops after 21 requests and keeps waiting", replies: [{ body: { status: "pending" } }], requests: 21, text: "Проверяем оплату…" },
    {
      name: "failures are hidden and asked again until a final answer",
      replies: [{ status: 502 }, { body: { status: "pending" } }, { body: { status: "succeeded", plan_code: "pro" } }],
      requests: 3,
      text: "Тариф активирован",
    },
    { name: "a cancelled payment is final at once", replies: [{ body: { status: "canceled" } }], requests: 1, text: "Платёж не завершён" },
    { name: "no payment at all reads as not completed", replies: [{ body: { status: "none", plan_code: null } }], requests: 1, text: "Платёж не завершён" },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const service = fakeService({ "GET /payments/last": c.replies });
      render(<PaymentResultPage />);
      await settle();
      for (let i = 0; i < 30; i++) await advance(3000);
      expect(service.calls("GET", "/payments/last").length).toBe(c.requests);
      expect(screen.getByText(c.text)).toBeTruthy();
    });
  }

  it.each([
    [
      "names the plan in the page's language, its end date and the receipt",
      { plan_name_ru: "Базовый", plan_name_en: "Basic", plan_until: "2027-03-14T10:00:00.000Z", receipt_url: "http://127.0.0.1:8787/dev/pay/pay_1" },
      ["Тариф: Базовый", "Действует до 14.03.2027", "Чек об оплате"],
      "http://127.0.0.1:8787/dev/pay/pay_1",
    ],
    ["falls back to the plan's code and leaves out what the service did not say", { plan_until: "soon" }, ["Тариф: basic"], null],
    ["links no receipt address outside the web's schemes", { receipt_url: "javascript:alert(1)" }, ["Тариф: basic"], null],
  ] as const)("a paid plan: %s", async (_name, fields, lines, receipt) => {
    fakeService({ "GET /payments/last": [{ body: { status: "succeeded", plan_code: "basic", ...fields } }] });
    render(<PaymentResultPage />);
    await settle();
    const details = document.querySelector(".payment-result-details")!;
    expect([...details.children].map((child) => child.textContent)).toEqual(lines);
    expect(details.querySelector("a")?.getAttribute("href") ?? null).toBe(receipt);
  });

  it("sends a visitor without a session to sign-in without asking", async () => {
    clearToken();
    const service = fakeService({});
    const assign = vi.spyOn(window.location, "assign").mockImplementation(() => {});
    render(<PaymentResultPage />);
    await settle();
    expect(assign).toHaveBeenCalledWith("/login");
    expect(service.requests).toEqual([]);
  });
});
