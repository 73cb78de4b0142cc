import { describe, expect, it } from "vitest";
import { remainingPercents, ringColour, ringValue } from "./usage-math.ts";

describe("remaining percentages", () => {
  it.each([
    ["counts when pct_left is absent", { tokens_used: 30000, tokens_limit: 40000 }, 25],
    ["a small use leaves most", { tokens_used: 4000, tokens_limit: 40000 }, 90],
    ["a zero limit leaves everything", { tokens_used: 500, tokens_limit: 0 }, 100],
    ["a missing limit leaves everything", { tokens_used: 500 }, 100],
    ["a missing count is none used", { tokens_limit: 40000 }, 100],
    ["the service's own figure wins", { tokens_used: 30000, tokens_limit: 40000, pct_left: { short: 61, week: 70, month: 80 } }, 61],
    ["pct_left null falls back to counting", { tokens_used: 10000, tokens_limit: 40000, pct_left: null }, 75],
  ])("%s", (_name, info, short) => {
    expect(remainingPercents(info).short).toBe(short);
  });

  it("counts each window from its own counters", () => {
    expect(
      remainingPercents({
        tokens_used: 1, tokens_limit: 4,
        tokens_used_week: 3, tokens_limit_week: 4,
        tokens_used_month: 0, tokens_limit_month: 10,
      }),
    ).toEqual({ short: 75, week: 25, month: 100 });
  });
});

describe("ring value and colour", () => {
  it.each([
    [-5, 0, "--err"],
    [0, 0, "--err"],
    [10, 10, "--err"],
    [10.4, 10, "--err"],
    [10.6, 11, "--warn"],
    [25, 25, "--warn"],
    [26, 26, "--accent"],
    [90, 90, "--accent"],
    [130, 100, "--accent"],
    [Number.NaN, 0, "--err"],
  ])("%d draws %d in %s", (percent, value, colour) => {
    expect(ringValue(percent)).toBe(value);
    expect(ringColour(ringValue(percent))).toBe(colour);
  });
});
