import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { advance, fakeService, settle, useFakeClock, type FakeReply } from "../../components/fake-service.testing.ts";
import { RegisterPage } from "./register-page.tsx";

function setAddress(search: string) {
  (window as unknown as { happyDOM: { setURL(url: string): void } }).happyDOM.setURL("http://localhost:3000/register" + search);
}

beforeEach(() => {
  useFakeClock();
  vi.spyOn(window.location, "assign").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  document.cookie = "quorix_ref=; max-age=0; path=/";
  setAddress("");
});

function fillForm(name = "Анна", fields: { email?: string; password?: string; repeat?: string } = {}) {
  fireEvent.input(screen.getByPlaceholderText("Как к вам обращаться"), { target: { value: name } });
  fireEvent.input(screen.getByLabelText("Эл. почта"), { target: { value: fields.email ?? "new@example.com" } });
  fireEvent.input(screen.getByLabelText("Пароль"), { target: { value: fields.password ?? "secret-pass" } });
  fireEvent.input(screen.getByLabelText("Повторите пароль"), { target: { value: fields.repeat ?? fields.password ?? "secret-pass" } });
  fireEvent.change(screen.getByRole("checkbox"), { target: { checked: true } });
  fireEvent.submit(screen.getByLabelText("Пароль").closest("form")!);
}

describe("registration", () => {
  it.each([
    ["", "", undefined],
    ["?ref=Team-1", "", "Team-1"],
    ["?ref=bad!", "quorix_ref=Cookie-2", "Cookie-2"],
    ["", "quorix_ref=bad_cookie", undefined],
  ])("address %j with cookie %j sends ref %j", async (search, cookie, ref) => {
    setAddress(search);
    if (cookie) document.cookie = cookie + "; path=/";
    const service = fakeService({ "POST /auth/register": [{ body: { email_sent: true } }] });
    render(<RegisterPage />);
    fillForm();
    await settle();
    const body = service.calls("POST", "/auth/register")[0]!.body as Record<string, unknown>;
    expect("ref" in body).toBe(ref !== undefined);
    expect(body.ref).toBe(ref);
    expect(screen.getByText("new@example.com").parentElement!.textContent).toBe("Код для подтверждения отправлен на new@example.com");
  });

  it("stays on the form when the code could not be mailed", async () => {
    fakeService({ "POST /auth/register": [{ body: { email_sent: false } }] });
    render(<RegisterPage />);
    fillForm();
    await settle();
    expect(screen.getByRole("alert").textContent).toBe(
      "Не удалось отправить письмо с кодом. Попробуйте ещё раз через минуту или напишите в поддержку.",
    );
    expect(screen.getByRole("button", { name: "Регистрация" })).toBeTruthy();
  });

  it.each([
    ["accepted", [{ body: { ok: true } }], "Отправить ещё раз · 60 с", null],
    ["refused with retry-after", [{ status: 429, body: { detail: "resend_too_early" }, headers: { "retry-after": "45" } }], "Отправить ещё раз · 45 с", null],
    ["refused for mail", [{ status: 503, body: { detail: "mail_unavailable" } }], "Отправить ещё раз", "Не удалось отправить письмо с кодом. Попробуйте ещё раз через минуту или напишите в поддержку."],
    ["refused as already confirmed", [{ status: 409, body: { detail: "already_verified" } }], "Отправить ещё раз", "Адрес уже подтверждён — можно войти"],
    ["refused for an unknown reason", [{ status: 409, body: { detail: "some_new_code" } }], "Отправить ещё раз", "Что-то пошло не так. Попробуйте ещё раз"],
  ] as [string, FakeReply[], string, string | null][])("resend %s", async (_name, replies, label, error) => {
    const service = fakeService({ "POST /auth/register": [{ body: { email_sent: true } }], "POST /auth/resend": replies });
    render(<RegisterPage />);
    fillForm();
    await settle();
    for (let i = 0; i < 60; i++) await advance(1000);
    fireEvent.click(screen.getByRole("button", { name: "Отправить ещё раз" }));
    await settle();
    expect(service.calls("POST", "/auth/resend")[0]!.path).toBe("/auth/resend?email=new%40example.com");
    expect(screen.getByRole("button", { name: label })).toBeTruthy();
    expect(screen.queryByRole("alert")?.textContent ?? null).toBe(error);
  });

  // The browser's own checks are off (their messages follow the browser's language); each rule
  // answers in the page's language, under its own field, before anything is sent.
  it.each([
    ["a one-letter name", "А", {}, "Имя", "Имя: 2–30 символов — буквы, цифры, пробел, дефис"],
    ["a malformed address", "Анна", { email: "new@example" }, "Эл. почта", "Проверьте адрес: нужен вид name@example.com"],
    ["a seven-character password", "Анна", { password: "1234567" }, "Пароль", "Пароль — не короче 8 символов"],
    ["differing passwords", "Анна", { repeat: "secret-pasz" }, "Повторите пароль", "Пароли не совпадают"],
  ] as const)("refuses %s under its field in the page's language", async (_name, name, fields, label, text) => {
    const service = fakeService({});
    render(<RegisterPage />);
    expect((screen.getByLabelText("Пароль").closest("form") as HTMLFormElement).noValidate).toBe(true);
    fillForm(name, fields);
    await settle();
    const field = screen.getByLabelText(label);
    expect(field.getAttribute("aria-invalid")).toBe("true");
    expect(document.getElementById(field.getAttribute("aria-describedby")!)!.textContent).toBe(text);
    expect(document.activeElement).toBe(field);
    // Only that field is in error, and the line above the form stays for the service's answers.
    expect(document.querySelectorAll('[aria-invalid="true"]')).toHaveLength(1);
    expect(screen.queryByRole("alert")).toBeNull();
    expect(service.calls("POST", "/auth/register")).toEqual([]);
  });

  it("judges nothing before the form is sent, then follows each correction as it is typed", async () => {
    const service = fakeService({});
    render(<RegisterPage />);
    const email = screen.getByLabelText("Эл. почта");
    fireEvent.input(email, { target: { value: "anna@mail" } });
    fireEvent.blur(email);
    expect(email.getAttribute("aria-invalid")).toBeNull();
    fillForm("Анна", { email: "anna@mail" });
    await settle();
    expect(screen.getByText("Проверьте адрес: нужен вид name@example.com")).toBeTruthy();
    fireEvent.input(email, { target: { value: "anna@mail.ru" } });
    expect(email.getAttribute("aria-invalid")).toBeNull();
    fireEvent.input(screen.getByLabelText("Повторите пароль"), { target: { value: "secret" } });
    expect(screen.getByText("Пароли не совпадают")).toBeTruthy();
    expect(service.calls("POST", "/auth/register")).toEqual([]);
  });

  it("shows a taken address as text, never as the service's code", async () => {
    fakeService({ "POST /auth/register": [{ status: 409, body: { detail: "email_taken" } }] });
    render(<RegisterPage />);
    fillForm();
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("Этот адрес уже зарегистрирован. Войдите или восстановите доступ по коду");
  });

  it("after the code, hands the address to sign-in; 'change address' goes back to the form", async () => {
    fakeService({ "POST /auth/register": [{ body: { email_sent: true } }], "POST /auth/verify": [{ body: { ok: true } }] });
    render(<RegisterPage />);
    fillForm("Анна", { email: " new@example.com " });
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Изменить почту" }));
    expect((screen.getByLabelText("Эл. почта") as HTMLInputElement).value).toBe("new@example.com");
    fireEvent.submit(screen.getByLabelText("Пароль").closest("form")!);
    await settle();
    fireEvent.input(screen.getByPlaceholderText("Код из письма"), { target: { value: "123456" } });
    fireEvent.click(screen.getByRole("button", { name: "Подтвердить" }));
    await settle();
    expect(window.location.assign).toHaveBeenCalledWith("/login");
    expect(sessionStorage.getItem("quorix_signed_up_email")).toBe("new@example.com");
    sessionStorage.clear();
  });
});
