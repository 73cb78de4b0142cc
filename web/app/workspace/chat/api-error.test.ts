import { afterEach, describe, expect, it } from "vitest";
import { ApiError } from "../../../lib/api.ts";
import { locale } from "../../../lib/i18n/index.ts";
import { describeApiError } from "./api-error.ts";
import { uploadErrorNotice } from "./attachments.ts";
import { noticeString } from "./notice-text.ts";

afterEach(() => {
  locale.value = "ru";
});

describe("describeApiError", () => {
  it.each([
    {
      name: "exhausted limits name the reset in Russian",
      lang: "ru",
      error: new ApiError("HTTP 429", { status: 429, detail: { code: "limits_exhausted", reset_at: "2026-03-05T14:07:00Z" } }),
      want: /^⚠ Лимит исчерпан\. Работа продолжится после сброса: 5 марта.*\d\d:07$/,
    },
    {
      name: "and in English",
      lang: "en",
      error: new ApiError("HTTP 429", { status: 429, detail: { code: "limits_exhausted", reset_at: "2026-03-05T14:07:00Z" } }),
      want: /^⚠ Limit exhausted\. Work resumes after the reset: March 5.*:07 [AP]M$/,
    },
    { name: "a 429 without a date", lang: "en", error: new ApiError("rate_limited", { status: 429 }), want: /: —$/ },
    { name: "a limits detail on another status", lang: "en", error: new ApiError("x", { status: 402, detail: { code: "limits_exhausted", reset_at: "junk" } }), want: /^⚠ Limit exhausted.*: —$/ },
  ] as const)("$name", ({ lang, error, want }) => {
    locale.value = lang;
    expect(describeApiError(error)).toMatch(want);
  });

  it.each([
    { lang: "ru", want: "Запрос отклонён сервером: проверьте корректность данных (сообщение не должно быть пустым)." },
    { lang: "en", want: "Request rejected by the server: check your input (the message must not be empty)." },
  ] as const)("422 in $lang", ({ lang, want }) => {
    locale.value = lang;
    expect(describeApiError(new ApiError("content: required", { status: 422 }))).toBe(want);
  });

  it("shows any other error's own message", () => {
    expect(describeApiError(new ApiError("title: too long", { status: 400 }))).toBe("title: too long");
  });

  it.each([
    { name: "the browser's lost connection", error: new TypeError("Failed to fetch"), want: "Нет связи с сервером. Проверьте сеть и попробуйте ещё раз." },
    { name: "a gateway without the service", error: new ApiError("HTTP 502", { status: 502 }), want: "Нет связи с сервером. Проверьте сеть и попробуйте ещё раз." },
    { name: "no answer in time", error: Object.assign(new Error("no answer"), { name: "TimeoutError" }), want: "Сервер не ответил вовремя. Попробуйте ещё раз." },
    { name: "a service code", error: new ApiError("not_found", { status: 404 }), want: "Что-то пошло не так. Попробуйте ещё раз" },
    { name: "a bare status", error: new ApiError("HTTP 409", { status: 409 }), want: "Что-то пошло не так. Попробуйте ещё раз" },
  ])("says $name in the person's words", ({ error, want }) => {
    expect(describeApiError(error)).toBe(want);
  });
});

describe("uploadErrorNotice", () => {
  it.each([
    { error: new ApiError("file_too_large", { status: 413 }), want: "⚠ файл больше 8 МБ" },
    { error: new ApiError("File Too Large for us", { status: 400 }), want: "⚠ файл больше 8 МБ" },
    { error: new ApiError("internal_error", { status: 503 }), want: "⚠ Сервер недоступен — попробуйте загрузить файл позже" },
    { error: new TypeError("whatever"), want: "⚠ Нет связи с сервером — файл не загружен" },
    { error: new Error("NetworkError when attempting to fetch resource."), want: "⚠ Нет связи с сервером — файл не загружен" },
    { error: new Error("Load failed"), want: "⚠ Нет связи с сервером — файл не загружен" },
    // A refused input's field note and a bare code are not for people; the service's sentence is.
    { error: new ApiError("dir: not allowed", { status: 422 }), want: "⚠ Проверьте введённые данные" },
    { error: new ApiError("not_found", { status: 404 }), want: "⚠ Что-то пошло не так. Попробуйте ещё раз" },
    { error: new ApiError("The project folder is read-only", { status: 400 }), want: "The project folder is read-only" },
    { error: new Error(""), want: "⚠ Нет связи с сервером — файл не загружен" },
  ])("$error.message", ({ error, want }) => {
    const notice = uploadErrorNotice(error);
    expect(typeof notice === "string" ? notice : noticeString(notice)).toBe(want);
  });
});
