import { afterEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "./api.ts";
import { locale } from "./i18n/index.ts";
import { readableErrorText } from "./error-message.ts";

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
  ])("$case", ({ error, want }) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    locale.value = "en";
    expect(readableErrorText(error)).toBe(want);
  });
});
