import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { API_BASE } from "../api.ts";
import { firstLocale, loadStoredLocale, locale, setLocale } from "./locale.ts";
import { LOCALE_KEY } from "../storage/keys.ts";

let sent: { url: string; init: RequestInit }[] = [];

beforeEach(() => {
  sent = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit) => {
      sent.push({ url, init });
      return new Response("{}");
    }),
  );
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  localStorage.clear();
  locale.value = "ru";
});

describe("locale service", () => {
  it.each([
    { stored: "en", want: "en" },
    { stored: "ru", want: "ru" },
    { stored: "de", want: "ru" },
    { stored: "EN", want: "ru" },
    { stored: null, want: "ru" },
  ])("stored $stored gives $want", ({ stored, want }) => {
    locale.value = "en";
    if (stored !== null) localStorage.setItem(LOCALE_KEY, stored);
    loadStoredLocale();
    expect(locale.value).toBe(want);
  });

  it("reads blocked storage as Russian", () => {
    locale.value = "en";
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("blocked", "SecurityError");
    });
    loadStoredLocale();
    expect(locale.value).toBe("ru");
  });

  it("setLocale switches at once, stores the code and reports it to the service", () => {
    localStorage.setItem("quorix_token", "tok-1");
    setLocale("en");
    expect(locale.value).toBe("en");
    expect(localStorage.getItem(LOCALE_KEY)).toBe("en");
    expect(sent).toHaveLength(1);
    expect(sent[0]!.url).toBe(API_BASE + "/auth/me");
    expect(sent[0]!.init.method).toBe("PATCH");
    expect(JSON.parse(String(sent[0]!.init.body))).toEqual({ locale: "en" });
    expect(new Headers(sent[0]!.init.headers).get("Authorization")).toBe("Bearer tok-1");
  });

  it("setLocale keeps working when the write and the report both fail", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    vi.stubGlobal("fetch", vi.fn(async () => Promise.reject(new TypeError("Failed to fetch"))));
    expect(() => setLocale("en")).not.toThrow();
    expect(locale.value).toBe("en");
  });
});

describe("language at the first start", () => {
  it.each([
    { stored: null, system: ["en-US", "en"], want: "en" },
    { stored: null, system: ["de-DE", "en-GB"], want: "en" },
    { stored: null, system: ["uk", "ru-RU", "en"], want: "ru" },
    { stored: null, system: ["EN_us"], want: "en" },
    { stored: null, system: ["de", "fr"], want: "ru" },
    { stored: null, system: [], want: "ru" },
    { stored: "ru", system: ["en-US"], want: "ru" },
    { stored: "en", system: ["ru"], want: "en" },
    { stored: "xx", system: ["en"], want: "en" },
  ])("stored $stored, system $system gives $want", ({ stored, system, want }) => {
    expect(firstLocale(stored, system)).toBe(want);
  });

  function withSystemLanguages(languages: string[]): void {
    vi.spyOn(navigator, "languages", "get").mockReturnValue(languages);
  }

  it("the desktop app follows an English system until the person chooses, and does not store it", () => {
    vi.stubGlobal("__QUORIX__", { invoke: async () => null, listen: () => () => undefined });
    withSystemLanguages(["en-US", "en"]);
    loadStoredLocale();
    expect(locale.value).toBe("en");
    expect(localStorage.getItem(LOCALE_KEY)).toBeNull();
    localStorage.setItem(LOCALE_KEY, "ru");
    loadStoredLocale();
    expect(locale.value).toBe("ru");
  });

  it("the website keeps Russian for a visitor who has not chosen, whatever the browser's language", () => {
    withSystemLanguages(["en-US", "en"]);
    loadStoredLocale();
    expect(locale.value).toBe("ru");
  });
});
