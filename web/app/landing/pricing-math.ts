/**
 * The arithmetic of the pricing section. Every amount is whole roubles and every rounding is
 * "nearest, halves upward". The discount is applied as whole percent in integer arithmetic, so
 * an amount that lands exactly on a half is a half and never a hair below it.
 */

export interface BillingPeriod {
  months: number;
  /** Discount in whole percent. */
  discount: number;
}

/** The billing periods offered, in the order of the switch; the last one carries the best-deal badge. */
export const BILLING_PERIODS: readonly BillingPeriod[] = [
  { months: 1, discount: 0 },
  { months: 3, discount: 5 },
  { months: 6, discount: 10 },
  { months: 12, discount: 15 },
];

/** numerator / denominator rounded to the nearest whole number, halves upward (non-negative input). */
function divideRounded(numerator: number, denominator: number): number {
  return Math.floor((2 * numerator + denominator) / (2 * denominator));
}

export interface PriceQuote {
  /** Price for the whole period after the discount. */
  total: number;
  /** Bonus roubles spent on it. */
  bonus: number;
  /** What is left to pay. */
  toPay: number;
  /** What is left to pay per month (the same as `toPay` for one month). */
  perMonth: number;
  /** What the discount saves against paying month by month. */
  saving: number;
}

/**
 * The quote for a monthly price over a period. Credits and prices that are not whole,
 * non-negative numbers (server data) count as 0 rather than producing a negative amount to pay.
 */
export function quote(priceRub: number, period: BillingPeriod, credits: number, useCredits: boolean): PriceQuote {
  const price = wholeNonNegative(priceRub);
  const full = price * period.months;
  const total = divideRounded(full * (100 - period.discount), 100);
  const bonus = useCredits ? Math.min(wholeNonNegative(credits), total) : 0;
  const toPay = total - bonus;
  const perMonth = period.months > 1 ? divideRounded(toPay, period.months) : toPay;
  return { total, bonus, toPay, perMonth, saving: full - total };
}

function wholeNonNegative(value: number): number {
  return Number.isFinite(value) && value > 0 ? Math.round(value) : 0;
}

/**
 * The Russian word after a "times" number: "раза" after numbers ending in 2, 3 or 4 (but not
 * 12, 13 or 14) and after fractions ("2,5 раза"), else "раз".
 */
export function russianTimesWord(n: number): "раз" | "раза" {
  if (!Number.isInteger(n)) return "раза";
  const lastTwo = Math.abs(n) % 100;
  const last = lastTwo % 10;
  if (lastTwo >= 12 && lastTwo <= 14) return "раз";
  return last >= 2 && last <= 4 ? "раза" : "раз";
}
