import { afterEach, describe, expect, it } from "vitest";
import { locale } from "./i18n/index.ts";
import { formatCostMinor, formatCount, formatDate, formatDateTime, formatDuration, formatMoneyMinor, formatNumber, formatRoubles, formatSize, formatSizeForAgents, formatTokenCount } from "./format.ts";

afterEach(() => {
  locale.value = "ru";
});

// Intl writes narrow and ordinary no-break spaces in Russian grouping; compare with plain blanks.
const plain = (text: string) => text.replace(/[\u00a0\u202f]/g, " ");

describe("formats", () => {
  it.each([
    { lang: "ru", minor: 12345, want: "123,45 ₽" },
    { lang: "en", minor: 12345, want: "123.45 ₽" },
    { lang: "ru", minor: 123456789, want: "1 234 567,89 ₽" },
    { lang: "en", minor: 0, want: "0.00 ₽" },
  ] as const)("money $minor in $lang reads $want", ({ lang, minor, want }) => {
    locale.value = lang;
    expect(plain(formatMoneyMinor(minor))).toBe(want);
  });

  it.each([
    { lang: "ru", value: 1234567, want: "1 234 567" },
    { lang: "en", value: 1234567, want: "1,234,567" },
  ] as const)("number grouping in $lang", ({ lang, value, want }) => {
    locale.value = lang;
    expect(plain(formatNumber(value))).toBe(want);
  });

  it.each([
    { lang: "ru", ms: 0, want: "1 с" },
    { lang: "ru", ms: 42400, want: "42 с" },
    { lang: "ru", ms: 185000, want: "3 м 5 с" },
    { lang: "en", ms: 59600, want: "1 m 0 s" },
    { lang: "en", ms: 7000, want: "7 s" },
  ] as const)("duration $ms ms in $lang reads $want", ({ lang, ms, want }) => {
    locale.value = lang;
    expect(formatDuration(ms)).toBe(want);
  });

  it.each([
    { lang: "en", bytes: 1023, want: "1023 B" },
    { lang: "en", bytes: 1536, want: "1.5 KB" },
    { lang: "en", bytes: 8388608, want: "8.0 MB" },
    { lang: "ru", bytes: 0, want: "0 Б" },
    { lang: "ru", bytes: 1536, want: "1,5 КБ" },
    { lang: "ru", bytes: 12345678, want: "11,8 МБ" },
  ] as const)("size $bytes in $lang reads $want", ({ lang, bytes, want }) => {
    locale.value = lang;
    expect(plain(formatSize(bytes))).toBe(want);
  });

  it("writes sizes for the agents the same in both languages", () => {
    const sizes = [5, 1536, 8388608];
    locale.value = "ru";
    const russian = sizes.map(formatSizeForAgents);
    locale.value = "en";
    expect(sizes.map(formatSizeForAgents)).toEqual(russian);
    expect(russian).toEqual(["5 B", "1.5 KB", "8.0 MB"]);
  });

  it.each([
    { lang: "en", tokens: 0, want: "0" },
    { lang: "en", tokens: undefined, want: "0" },
    { lang: "en", tokens: 950, want: "950" },
    { lang: "en", tokens: 1500, want: "1.5K" },
    { lang: "en", tokens: 1999, want: "2K" },
    { lang: "en", tokens: 2000000, want: "2M" },
    { lang: "ru", tokens: 1500, want: "1,5K" },
    { lang: "ru", tokens: 12000, want: "12K" },
  ] as const)("token count $tokens in $lang reads $want", ({ lang, tokens, want }) => {
    locale.value = lang;
    expect(formatTokenCount(tokens)).toBe(want);
  });

  it.each([
    { lang: "en", minor: 1234, want: "12 ₽" },
    { lang: "en", minor: 123, want: "1.23 ₽" },
    { lang: "en", minor: 1000, want: "10 ₽" },
    { lang: "ru", minor: 123, want: "1,23 ₽" },
    { lang: "ru", minor: 123456, want: "1235 ₽" },
  ] as const)("reply cost $minor in $lang reads $want", ({ lang, minor, want }) => {
    locale.value = lang;
    expect(formatCostMinor(minor)).toBe(want);
  });
});

describe("language-bound formats", () => {
  it.each([
    { lang: "ru", n: 1, want: "1 агент" },
    { lang: "ru", n: 2, want: "2 агента" },
    { lang: "ru", n: 5, want: "5 агентов" },
    { lang: "ru", n: 11, want: "11 агентов" },
    { lang: "ru", n: 21, want: "21 агент" },
    { lang: "ru", n: 101, want: "101 агент" },
    { lang: "ru", n: 112, want: "112 агентов" },
    { lang: "ru", n: 2.5, want: "2,5 агента" },
    { lang: "en", n: 1, want: "1 agent" },
    { lang: "en", n: 101, want: "101 agents" },
    { lang: "en", n: 1000, want: "1,000 agents" },
  ] as const)("$n in $lang reads $want", ({ lang, n, want }) => {
    locale.value = lang;
    expect(plain(formatCount(n, lang === "ru" ? "агент|агента|агентов" : "agent|agents"))).toBe(want);
  });

  it.each([
    { lang: "ru", value: 1000, want: "1 000 ₽" },
    { lang: "en", value: 1000, want: "1,000 ₽" },
    { lang: "ru", value: Number.NaN, want: "0 ₽" },
  ] as const)("$value roubles in $lang read $want", ({ lang, value, want }) => {
    locale.value = lang;
    expect(plain(formatRoubles(value))).toBe(want);
  });

  it("writes a moment the interface language's way, whatever the browser's language", () => {
    const moment = new Date(2026, 11, 13, 15, 0);
    locale.value = "ru";
    expect(plain(formatDateTime(moment))).toBe("13.12.2026, 15:00");
    expect(formatDate(moment)).toBe("13.12.2026");
    locale.value = "en";
    expect(plain(formatDateTime(moment))).toBe("12/13/26, 3:00 PM");
    expect(formatDateTime("not a date")).toBe("—");
    expect(formatDateTime(undefined)).toBe("—");
  });
});
