import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { advance, fakeService, settle, useFakeClock, type FakeReply } from "../../components/fake-service.ts";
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

function fillForm(name = "Анна") {
  fireEvent.input(screen.getByPlaceholderText("Как к вам обращаться"), { target: { value: name } });
  fireEvent.input(screen.getByLabelText("Эл. почта"), { target: { value: "new@example.com" } });
  fireEvent.input(screen.getByLabelText("Пароль"), { target: { value: "secret-pass" } });
  fireEvent.input(screen.getByLabelText("Повторите пароль"), { target: { value: "secret-pass" } });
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
    expect(screen.getByText("Код отправлен на почту. Введите его для подтверждения.")).toBeTruthy();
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
    ["refused otherwise", [{ status: 409, body: { detail: "already_verified" } }], "Отправить ещё раз", "already_verified"],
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
});
