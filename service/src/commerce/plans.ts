import { PLAN_LIMITS, planLimits } from "./limits.ts";

/** A plan as GET /subscriptions/plans lists it. */
export interface PlanOffer {
  code: string;
  name_ru: string;
  name_en: string;
  /** Monthly price in whole roubles; 0 is free. */
  price_rub: number;
  /** How many times the Start plan's weekly allowance: the price list reads "N times more than Start". */
  limits_x: number;
  max_agents: number;
  tokens_per_day: number;
  messages_per_day: number;
}

const CATALOGUE: Omit<PlanOffer, "limits_x" | "tokens_per_day">[] = [
  { code: "free", name_ru: "Бесплатный", name_en: "Free", price_rub: 0, max_agents: 5, messages_per_day: 50 },
  { code: "start", name_ru: "Старт", name_en: "Start", price_rub: 1000, max_agents: 20, messages_per_day: 200 },
  { code: "basic", name_ru: "Базовый", name_en: "Basic", price_rub: 3000, max_agents: 50, messages_per_day: 600 },
  { code: "pro", name_ru: "Про", name_en: "Pro", price_rub: 7000, max_agents: 101, messages_per_day: 1500 },
  { code: "business", name_ru: "Бизнес", name_en: "Business", price_rub: 15000, max_agents: 101, messages_per_day: 5000 },
];

/** The five plans of the price list; allowances come from the limits the service enforces. */
export function planOffers(): PlanOffer[] {
  const base = PLAN_LIMITS.start!.week;
  return CATALOGUE.map((plan) => {
    const limits = planLimits(plan.code);
    return { ...plan, limits_x: Math.round((limits.week / base) * 100) / 100, tokens_per_day: Math.round(limits.week / 7 / 1000) * 1000 };
  });
}

export function findPlan(code: string): PlanOffer | undefined {
  return planOffers().find((plan) => plan.code === code);
}

/** Billing periods and their discounts, as the price list shows them. */
export const PERIOD_FACTORS: Record<number, number> = { 1: 1, 3: 0.95, 6: 0.9, 12: 0.85 };

/** A paid period lasts 30 days a month. */
export const DAYS_PER_MONTH = 30;

/** Half-up rounding to a whole rouble, as the price list rounds. */
export function periodTotal(priceRub: number, months: number): number {
  return Math.floor(priceRub * months * PERIOD_FACTORS[months]! + 0.5);
}
