import { afterEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "./api.ts";
import { locale } from "./i18n/index.ts";
import { errorText, readableErrorText } from "./error-message.ts";

afterEach(() => {
  locale.value = "ru";
  vi.restoreAllMocks();
});

describe("readableErrorText", () => {
  it.each([
    { case: "the browser's own fetch failure", error: new TypeError("Failed to fetch"), want: "No connection to the service. Check your connection and try again" },
    { case: "a bare status from a proxy", error: new ApiError("HTTP 502", { status: 502 }), want: "The service is unavailable for a moment. Please try again shortly" },
    { case: "a service code", error: new ApiError("name_taken", { status: 409 }), want: "Something went wrong. Please try again" },
    { case: "a refused input without words", error: new ApiError("HTTP 422", { status: 422 }), want: "Please check what you entered" },
    { case: "the service's own sentence", error: new ApiError("Folder is outside the workspace", { status: 400 }), want: "Folder is outside the workspace" },
    { case: "a refused input's note on a field", error: new ApiError("title: must not be empty", { status: 422 }), want: "Please check what you entered" },
    { case: "a sentence holding a reason we have words for", error: new ApiError("Login failed: too_many_attempts", { status: 429 }), want: "Too many attempts — request a new code" },
    { case: "an error of our own making", error: new Error("request timed out"), want: "Something went wrong. Please try again" },
  ])("$case", ({ error, want }) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    locale.value = "en";
    expect(readableErrorText(error)).toBe(want);
  });
});

describe("errorText for spent limits and requests made too often", () => {
  const spent = new ApiError("HTTP 429", { status: 429, detail: { code: "limits_exhausted", reset_at: "2026-03-05T14:07:00Z" } });
  it.each([
    { case: "spent limits name the reset in Russian", lang: "ru", error: spent, want: /^⚠ Лимит исчерпан\. Работа продолжится после сброса: 5 марта.*\d\d:07$/ },
    { case: "and in English", lang: "en", error: spent, want: /^⚠ Limit exhausted\. Work resumes after the reset: March 5.*:07 [AP]M$/ },
    { case: "spent limits without a readable reset", lang: "en", error: new ApiError("HTTP 429", { status: 429, detail: { code: "limits_exhausted", reset_at: "soon" } }), want: /^⚠ Limit exhausted.*: —$/ },
    { case: "a 429 that names no reason", lang: "en", error: new ApiError("HTTP 429", { status: 429 }), want: /^Too many requests\. Try again in a few minutes$/ },
    { case: "a 429 with a known reason keeps its text", lang: "en", error: new ApiError("too_many_attempts", { status: 429 }), want: /^Too many attempts — request a new code$/ },
  ] as const)("$case", ({ lang, error, want }) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    locale.value = lang;
    expect(errorText(error)).toMatch(want);
  });
});
