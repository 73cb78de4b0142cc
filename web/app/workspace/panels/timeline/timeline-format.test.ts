import { afterEach, describe, expect, it } from "vitest";
import { locale, type Locale } from "../../../../lib/i18n/index.ts";
import { dataPreview, eventTime, formatEventDuration } from "./timeline-format.ts";

afterEach(() => {
  locale.value = "ru";
});

describe("timeline duration", () => {
  it.each<[Locale, unknown, string]>([
    ["en", 950, "950 ms"],
    ["ru", 950, "950 мс"],
    ["en", 1500, "1.5 s"],
    ["ru", 1500, "1,5 с"],
    ["en", 999.4, "999 ms"],
    ["en", 1000, "1.0 s"],
    ["en", "2250", "2.3 s"],
    ["ru", "42", "42 мс"],
    ["en", 0, ""],
    ["en", -5, ""],
    ["en", "fast", ""],
    ["en", "", ""],
    ["en", null, ""],
    ["en", Infinity, ""],
    ["en", undefined, ""],
  ])("%s: duration_ms %j reads %j", (language, value, shown) => {
    locale.value = language;
    expect(formatEventDuration(value === undefined ? {} : { duration_ms: value })).toBe(shown);
  });

  it("reads nothing from data that is not an object", () => {
    expect(formatEventDuration(null)).toBe("");
    expect(formatEventDuration("duration_ms")).toBe("");
  });
});

describe("timeline row texts", () => {
  it("cuts the data's JSON to 160 characters and shows nothing for missing or unwritable data", () => {
    expect(dataPreview({ cmd: "ls" })).toBe('{"cmd":"ls"}');
    expect(dataPreview({ text: "x".repeat(300) })).toHaveLength(160);
    expect(dataPreview(undefined)).toBe("");
    const loop: Record<string, unknown> = {};
    loop.self = loop;
    expect(dataPreview(loop)).toBe("");
  });

  it.each<[Locale, RegExp]>([
    ["ru", /^\d{2}:\d{2}:\d{2}$/],
    ["en", /^\d{1,2}:\d{2}:\d{2}\s?[AP]M$/],
  ])("%s: writes the event's time in the language's form", (language, form) => {
    locale.value = language;
    expect(eventTime("2026-12-13T15:04:05Z")).toMatch(form);
    expect(eventTime("")).toBe("");
    expect(eventTime("not a date")).toBe("");
    expect(eventTime(undefined)).toBe("");
  });
});
