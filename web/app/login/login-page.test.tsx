import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { advance, fakeService, settle, useFakeClock, type FakeReply } from "../../components/fake-service.testing.ts";
import { clearToken, getToken } from "../../lib/api.ts";
import { LoginPage } from "./login-page.tsx";

beforeEach(() => {
  useFakeClock();
  clearToken();
  vi.spyOn(window.location, "assign").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  clearToken();
});

/** Opens the code step for an address. */
async function toCodeStep(routes: Record<string, FakeReply[]>) {
  const service = fakeService({ "POST /auth/code/request": [{ body: { ok: true } }], ...routes });
  render(<LoginPage />);
  fireEvent.input(screen.getByLabelText("Эл. почта"), { target: { value: "  user@example.com " } });
  fireEvent.click(screen.getByRole("button", { name: "Получить код" }));
  await settle();
  return service;
}

function typeCode(text: string) {
  fireEvent.input(screen.getByLabelText("6 цифр"), { target: { value: text } });
}

describe("sign-in by code", () => {
  it("sends the trimmed address with the locale, and the field keeps six digits only", async () => {
    const service = await toCodeStep({});
    expect(service.calls("POST", "/auth/code/request")[0]!.body).toEqual({ email: "user@example.com", locale: "ru" });
    expect(screen.getByText("user@example.com · Код отправлен. Проверьте почту.")).toBeTruthy();
    typeCode("12a3-45 6789");
    expect((screen.getByLabelText("6 цифр") as HTMLInputElement).value).toBe("123456");
  });

  it.each([
    ["code_invalid", "Код неверный"],
    ["the code_expired, ask again", "Код истёк — запросите новый"],
    ["too_many_attempts", "Слишком много попыток — запросите новый код"],
    ["something_else", "Что-то пошло не так. Попробуйте ещё раз"],
  ])("a failed check with %j shows %j", async (detail, text) => {
    await toCodeStep({ "POST /auth/code/verify": [{ status: 400, body: { detail } }] });
    typeCode("123456");
    fireEvent.click(screen.getByRole("button", { name: "Войти" }));
    await settle();
    expect(screen.getByRole("alert").textContent).toBe(text);
    expect(getToken()).toBe("");
  });

  it("signs in with six digits only and opens the workspace", async () => {
    const service = await toCodeStep({ "POST /auth/code/verify": [{ body: { access_token: "tok-5", token_type: "bearer" } }] });
    typeCode("12345");
    expect((screen.getByRole("button", { name: "Войти" }) as HTMLButtonElement).disabled).toBe(true);
    typeCode("123456");
    fireEvent.click(screen.getByRole("button", { name: "Войти" }));
    await settle();
    expect(service.calls("POST", "/auth/code/verify")[0]!.body).toEqual({ email: "user@example.com", code: "123456" });
    expect(getToken()).toBe("tok-5");
    expect(window.location.assign).toHaveBeenCalledWith("/workspace");
  });

  it("counts down from 60, offers the resend at 0, and takes a refusal's retry-after as the new countdown", async () => {
    await toCodeStep({ "POST /auth/resend-code": [{ status: 429, body: { detail: "resend_too_early" }, headers: { "retry-after": "45" } }] });
    expect(screen.getByText("Отправить код ещё раз · 60 с")).toBeTruthy();
    await advance(1000);
    expect(screen.getByText("Отправить код ещё раз · 59 с")).toBeTruthy();
    for (let i = 0; i < 59; i++) await advance(1000);
    fireEvent.click(screen.getByRole("button", { name: "Отправить код ещё раз" }));
    await settle();
    expect(screen.getByText("Отправить код ещё раз · 45 с")).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("shows a resend refused without retry-after as an error", async () => {
    await toCodeStep({ "POST /auth/resend-code": [{ status: 503, body: { detail: "mail_unavailable" } }] });
    for (let i = 0; i < 60; i++) await advance(1000);
    fireEvent.click(screen.getByRole("button", { name: "Отправить код ещё раз" }));
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("Почтовый сервис недоступен. Попробуйте позже");
  });
});

describe("sign-in by password", () => {
  it("shows a wrong password as text and keeps the typed address when switching", async () => {
    fakeService({ "POST /auth/login": [{ status: 401, body: { detail: "invalid_credentials" } }] });
    render(<LoginPage />);
    fireEvent.input(screen.getByLabelText("Эл. почта"), { target: { value: "me@example.com" } });
    fireEvent.click(screen.getByRole("button", { name: "Войти по паролю" }));
    expect((screen.getByLabelText("Эл. почта") as HTMLInputElement).value).toBe("me@example.com");
    fireEvent.input(screen.getByLabelText("Пароль"), { target: { value: "password-1" } });
    fireEvent.submit(screen.getByLabelText("Пароль").closest("form")!);
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("Неверная почта или пароль");
  });

  // The browser's own checks are off; each field that is wrong says so under itself, in the
  // page's language, and nothing is sent.
  it.each([
    ["a malformed address for a code", "code", "me@example", "", "Эл. почта", "Проверьте адрес: нужен вид name@example.com"],
    ["a malformed address with a password", "password", "me@", "password-1", "Эл. почта", "Проверьте адрес: нужен вид name@example.com"],
    ["an empty password", "password", "me@example.com", "", "Пароль", "Введите пароль"],
  ] as const)("refuses %s under the field", async (_name, method, email, password, label, text) => {
    const service = fakeService({});
    render(<LoginPage />);
    if (method === "password") fireEvent.click(screen.getByRole("button", { name: "Войти по паролю" }));
    fireEvent.input(screen.getByLabelText("Эл. почта"), { target: { value: email } });
    if (method === "password") fireEvent.input(screen.getByLabelText("Пароль"), { target: { value: password } });
    fireEvent.submit(screen.getByLabelText("Эл. почта").closest("form")!);
    await settle();
    const field = screen.getByLabelText(label);
    expect(document.getElementById(field.getAttribute("aria-describedby")!)!.textContent).toBe(text);
    expect(document.activeElement).toBe(field);
    expect(service.requests).toEqual([]);
    // Typing in the field takes the message away until the form is sent again.
    fireEvent.input(field, { target: { value: email + "x" } });
    expect(field.getAttribute("aria-invalid")).toBeNull();
  });

  it("right after registration starts with the password, the address filled in and a confirmation line", () => {
    sessionStorage.setItem("quorix_signed_up_email", "new@example.com");
    render(<LoginPage />);
    expect(screen.getByRole("status").textContent).toBe("Адрес подтверждён. Войдите с паролем, который вы только что задали");
    expect((screen.getByLabelText("Эл. почта") as HTMLInputElement).value).toBe("new@example.com");
    // Taken once: a later visit starts as usual.
    cleanup();
    render(<LoginPage />);
    expect(screen.getByRole("button", { name: "Получить код" })).toBeTruthy();
  });

  it("says once that the service ended the session", () => {
    sessionStorage.setItem("quorix_session_ended", "1");
    render(<LoginPage />);
    expect(screen.getByRole("status").textContent).toBe("Сессия завершилась — войдите снова. Черновик и открытый чат сохранены.");
    cleanup();
    render(<LoginPage />);
    expect(screen.queryByRole("status")).toBeNull();
  });
});
