import { afterEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { locale } from "../../lib/i18n/index.ts";
import { agentsLine, limitsLine, PricingSection, type LandingPlan } from "./pricing-section.tsx";

afterEach(() => {
  cleanup();
  locale.value = "ru";
});

const PLANS: LandingPlan[] = [
  { code: "free", name_ru: "Free", name_en: "Free", price_rub: 0, limits_x: 1, max_agents: 5 },
  { code: "basic", name_ru: "Базовый", name_en: "Basic", price_rub: 3000, limits_x: 10, max_agents: 50 },
  { code: "pro", name_ru: "Про", name_en: "Pro", price_rub: 7000, limits_x: 25, max_agents: 101 },
];

/** The card's visible text with every kind of blank made a plain space. */
const cardText = (code: string) => document.querySelector(`[data-plan="${code}"]`)!.textContent!.replace(/\s+/g, " ");

describe("pricing section", () => {
  it("spends credits on the period total, and shows the full total once the box is unticked", () => {
    render(<PricingSection plans={PLANS} credits={500} />);
    fireEvent.click(screen.getByRole("button", { name: /^3 мес/ }));
    expect(cardText("basic")).toContain("8 050 ₽−500 ₽ бонусамиза 3 мес(2 683 ₽/мес)Экономия 450 ₽");
    fireEvent.click(screen.getByRole("checkbox", { name: "Списать бонусы · 500 ₽" }));
    expect(cardText("basic")).toContain("8 550 ₽за 3 мес(2 850 ₽/мес)Экономия 450 ₽");
    expect(cardText("basic")).not.toContain("бонусами");
  });

  it("prices a year with the best-deal badge, marks the recommended plan, and offers the free plan for activation", () => {
    render(<PricingSection plans={PLANS} credits={0} />);
    expect(screen.queryByRole("checkbox")).toBeNull();
    const year = screen.getByRole("button", { name: /^12 мес/ });
    expect(year.textContent).toBe("12 мес −15%Выгоднее всего");
    fireEvent.click(year);
    expect(year.getAttribute("aria-pressed")).toBe("true");
    expect(cardText("pro")).toContain("Рекомендуем");
    expect(cardText("pro")).toContain("71 400 ₽за 12 мес(5 950 ₽/мес)Экономия 12 600 ₽");
    expect(cardText("free")).toContain("Бесплатно");
    expect(document.querySelector('[data-plan="free"] button')!.textContent).toBe("Активировать");
    expect(document.querySelector('[data-plan="pro"] button')!.textContent).toBe("Оплатить");
  });

  it.each([
    ["ru", { price_rub: 1000, limits_x: 2.5 }, "В 2,5 раза больше лимитов, чем в Старте"],
    ["ru", { price_rub: 1000, limits_x: 12 }, "В 12 раз больше лимитов, чем в Старте"],
    ["ru", { price_rub: 1000, limits_x: 22 }, "В 22 раза больше лимитов, чем в Старте"],
    ["ru", { price_rub: 1000, limits_x: 1 }, "Базовый объём лимитов"],
    ["ru", { price_rub: 1000 }, "Базовый объём лимитов"],
    ["ru", { price_rub: 0, limits_x: 5 }, "Лимиты для знакомства с сервисом"],
    ["en", { price_rub: 1000, limits_x: 3 }, "3x more limits than Start"],
  ] as const)("%s limits line of %j", (lang, fields, text) => {
    locale.value = lang;
    expect(limitsLine({ code: "x", ...fields })).toBe(text);
  });

  it.each([
    ["ru", 5, "5 агентов"],
    ["ru", 101, "101 агент"],
    ["ru", 22, "22 агента"],
    ["en", 1, "1 agent"],
    ["en", 101, "101 agents"],
  ] as const)("%s agents line of %i reads %j", (lang, max_agents, text) => {
    locale.value = lang;
    expect(agentsLine({ code: "x", price_rub: 1000, max_agents }).replace(/\u00a0/g, " ")).toBe(text);
  });
});
