import { describe, expect, it } from "vitest";
import { BILLING_PERIODS, quote, russianTimesWord } from "./pricing-math.ts";

const period = (months: number) => BILLING_PERIODS.find((p) => p.months === months)!;

describe("pricing arithmetic", () => {
  it.each([
    // price, months, credits, use, total, bonus, toPay, perMonth, saving
    [1000, 12, 0, true, 10200, 0, 10200, 850, 1800],
    [3000, 3, 500, true, 8550, 500, 8050, 2683, 450],
    [3000, 3, 500, false, 8550, 0, 8550, 2850, 450],
    [1000, 1, 0, true, 1000, 0, 1000, 1000, 0],
    // Credits larger than the price cover it all and no more.
    [1000, 1, 5000, true, 1000, 1000, 0, 0, 0],
    [7000, 6, 0, true, 37800, 0, 37800, 6300, 4200],
    // 8051 / 3 = 2683.67: per month is rounded, not cut.
    [3000, 3, 499, true, 8550, 499, 8051, 2684, 450],
    [0, 12, 300, true, 0, 0, 0, 0, 0],
    // Junk from the server never makes a negative amount.
    [-500, 3, -20, true, 0, 0, 0, 0, 0],
  ])("price %d for %d months, credits %d (use %s)", (price, months, credits, use, total, bonus, toPay, perMonth, saving) => {
    expect(quote(price, period(months), credits, use)).toEqual({ total, bonus, toPay, perMonth, saving });
  });

  it("rounds exact halves upward, in the total and per month", () => {
    // 990 × 3 × 0.95 = 2821.5; and 10200 − 9174 = 1026 over 12 months is 85.5.
    expect(quote(990, period(3), 0, true).total).toBe(2822);
    expect(quote(1000, period(12), 9174, true)).toMatchObject({ toPay: 1026, perMonth: 86 });
  });
});

describe("Russian word after a times number", () => {
  it.each([
    [2, "раза"],
    [3, "раза"],
    [4, "раза"],
    [22, "раза"],
    [2.5, "раза"],
    [5, "раз"],
    [11, "раз"],
    [12, "раз"],
    [14, "раз"],
    [1, "раз"],
    [112, "раз"],
    [104, "раза"],
  ])("%d → %s", (n, word) => {
    expect(russianTimesWord(n)).toBe(word);
  });
});
