import { afterEach, describe, expect, it } from "vitest";
import { locale, type Locale } from "../../../../lib/i18n/index.ts";
import { dayTooltip, statsMoney, statsNumber } from "./stats-format.ts";
import { dayBarPercent, largestTokens, listBarPercent, readTokenStats } from "./token-stats.ts";

afterEach(() => {
  locale.value = "ru";
});

describe("statistics numbers and money", () => {
  it.each<[Locale, number, string, number, string]>([
    ["en", 12345, "123.45 ₽", 1234567, "1,234,567"],
    ["ru", 12345, "123,45 ₽", 1234567, "1\u00a0234\u00a0567"],
    ["en", 0, "0.00 ₽", 0, "0"],
    ["ru", 5, "0,05 ₽", 999, "999"],
    ["en", 123456789, "1,234,567.89 ₽", 1000, "1,000"],
  ])("%s: %i kopecks read %j, %i tokens read %j", (language, minor, money, tokens, grouped) => {
    locale.value = language;
    expect(statsMoney(minor)).toBe(money);
    expect(statsNumber(tokens)).toBe(grouped);
  });

  it.each<[Locale, string]>([
    ["en", "2026-12-13: 12,000 · 3 · 1.44 ₽"],
    ["ru", "2026-12-13: 12\u00a0000 · 3 · 1,44 ₽"],
  ])("%s: a day bar's tooltip", (language, tooltip) => {
    locale.value = language;
    expect(dayTooltip({ date: "2026-12-13", tokens: 12000, calls: 3, cost_minor: 144 })).toBe(tooltip);
  });
});

describe("statistics bars", () => {
  it.each([
    // tokens, the period's largest day, height in percent
    [1000, 1000, 100],
    [500, 1000, 50],
    [10, 1000, 4],
    [1, 100000, 4],
    [0, 1000, 1],
    [45, 1000, 5],
  ])("a day of %i tokens beside a largest of %i stands %i %% high", (tokens, largest, percent) => {
    expect(dayBarPercent(tokens, largest)).toBe(percent);
  });

  it("draws every day at 1 % when the period has calls but no tokens", () => {
    const days = [0, 0, 0].map((tokens) => ({ tokens }));
    const largest = largestTokens(days);
    expect(largest).toBe(1);
    expect(days.map((day) => dayBarPercent(day.tokens, largest))).toEqual([1, 1, 1]);
  });

  it.each([
    [800, 800, 100],
    [400, 800, 50],
    [1, 800, 3],
    [0, 800, 3],
  ])("a list entry of %i tokens beside a largest of %i is %i %% wide", (tokens, largest, percent) => {
    expect(listBarPercent(tokens, largest)).toBe(percent);
  });
});

describe("statistics answer", () => {
  it("reads missing parts as zero and empty, and keeps the lists in the service's order", () => {
    expect(readTokenStats(null)).toEqual({
      totals: { tokens: 0, calls: 0, deep_tokens: 0, cost_minor: 0 },
      by_day: [],
      by_project: [],
      by_model: [],
    });
    const stats = readTokenStats({
      totals: { tokens: "12", calls: 2 },
      by_day: [{ date: "2026-12-12", tokens: 5 }, null, { date: "2026-12-13", tokens: 7, calls: 1, cost_minor: 3 }],
      by_model: [{ name: "b", tokens: 1 }, { name: "a", tokens: 9 }],
    });
    expect(stats.totals).toEqual({ tokens: 0, calls: 2, deep_tokens: 0, cost_minor: 0 });
    expect(stats.by_day).toEqual([
      { date: "2026-12-12", tokens: 5, calls: 0, cost_minor: 0 },
      { date: "2026-12-13", tokens: 7, calls: 1, cost_minor: 3 },
    ]);
    expect(stats.by_model.map((model) => model.name)).toEqual(["b", "a"]);
  });
});
