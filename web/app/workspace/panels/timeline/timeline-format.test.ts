import { afterEach, describe, expect, it } from "vitest";
import { locale, type Locale } from "../../../../lib/i18n/index.ts";
import { formatPhaseDuration, phaseTime } from "./timeline-format.ts";

afterEach(() => {
  locale.value = "ru";
});

describe("timeline lengths", () => {
  it.each<[Locale, number | null, string]>([
    ["en", 950, "950 ms"],
    ["ru", 950, "950 мс"],
    ["en", 999.4, "999 ms"],
    ["en", 1000, "1.0 s"],
    ["ru", 1500, "1,5 с"],
    ["en", 59_000, "59.0 s"],
    ["en", 185_000, "3 m 5 s"],
    ["ru", 185_000, "3 м 5 с"],
    ["en", 0, ""],
    ["en", -5, ""],
    ["en", null, ""],
    ["en", Infinity, ""],
  ])("%s: %j ms reads %j", (language, value, shown) => {
    locale.value = language;
    expect(formatPhaseDuration(value)).toBe(shown);
  });

  it.each<[Locale, RegExp]>([
    ["ru", /^\d{2}:\d{2}:\d{2}$/],
    ["en", /^\d{1,2}:\d{2}:\d{2}\s?[AP]M$/],
  ])("%s: writes a phase's time in the language's form, nothing without one", (language, form) => {
    locale.value = language;
    expect(phaseTime(Date.parse("2026-12-13T15:04:05Z"))).toMatch(form);
    expect(phaseTime(null)).toBe("");
  });
});
