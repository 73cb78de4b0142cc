import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, render, screen } from "@testing-library/preact";
import { advance, fakeService, settle, useFakeClock, type FakeReply } from "../../../components/fake-service.ts";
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
