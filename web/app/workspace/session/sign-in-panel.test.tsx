import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/preact";
import { clearToken, getToken } from "../../../lib/api.ts";
import { locale, ru } from "../../../lib/i18n/index.ts";
import { SignInPanel } from "./sign-in-panel.tsx";

type Reply = { status: number; body: unknown; headers?: Record<string, string> };

/** Answers each service path from a table; a path missing from it fails the test loudly. */
function serve(table: Record<string, Reply | Reply[]>) {
  const sent: { path: string; body: unknown }[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit = {}) => {
      const path = new URL(url).pathname.replace(/^\/api/, "");
      sent.push({ path, body: init.body ? JSON.parse(String(init.body)) : null });
      const entry = table[path];
      const reply = Array.isArray(entry) ? entry.shift() : entry;
      if (!reply) throw new Error("unexpected request " + path);
      return new Response(JSON.stringify(reply.body), { status: reply.status, headers: reply.headers });
    }),
  );
  return sent;
}

const DEVICE = { status: 200, body: { device_code: "d", user_code: "ABCD-EFGH", verify_url: "http://s/auth/device?uc=ABCD-EFGH", interval: 5, expires_in: 600 } };

beforeEach(() => {
  locale.value = "ru";
  clearToken();
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  clearToken();
});

async function openCodeStep(extra: Record<string, Reply | Reply[]> = {}) {
  const sent = serve({ "/auth/device/start": DEVICE, "/auth/code/request": { status: 200, body: { ok: true } }, ...extra });
  const onSignedIn = vi.fn();
  render(<SignInPanel onSignedIn={onSignedIn} />);
  await screen.findByText("ABCD-EFGH");
  fireEvent.click(screen.getByRole("button", { name: "Войти по коду из письма" }));
  fireEvent.input(screen.getByPlaceholderText("Эл. почта"), { target: { value: " me@example.com " } });
  fireEvent.submit(screen.getByRole("button", { name: "Получить код" }).closest("form")!);
  const code = (await screen.findByPlaceholderText("6 цифр")) as HTMLInputElement;
  return { sent, onSignedIn, code };
}

describe("in-workspace sign-in panel", () => {
  it("starts with the device code; a failed start shows the mapped reason and can be tried again", async () => {
    serve({ "/auth/device/start": [{ status: 429, body: { detail: "rate_limited" } }, DEVICE] });
    render(<SignInPanel onSignedIn={() => {}} />);
    await screen.findByText("Слишком часто. Попробуйте через несколько минут");
    fireEvent.click(screen.getByRole("button", { name: "Попробовать снова" }));
    await screen.findByText("ABCD-EFGH");
  });

  it("goes back from the e-mail code form to the device sign-in", async () => {
    await openCodeStep();
    fireEvent.click(screen.getByRole("button", { name: "Войти через браузер" }));
    await screen.findByText("ABCD-EFGH");
  });

  it("says once that the session ended when the service ended it", async () => {
    serve({ "/auth/device/start": DEVICE });
    sessionStorage.setItem("quorix_session_ended", "1");
    render(<SignInPanel onSignedIn={() => {}} />);
    await screen.findByText("Сессия завершилась — войдите снова. Черновик и открытый чат сохранены.");
    expect(sessionStorage.getItem("quorix_session_ended")).toBeNull();
  });

  it("keeps only digits in the code and enables sign-in at six", async () => {
    const { code, sent } = await openCodeStep();
    expect(sent.find((s) => s.path === "/auth/code/request")?.body).toEqual({ email: "me@example.com", locale: "ru" });
    fireEvent.input(code, { target: { value: "12a3-45" } });
    expect(code.value).toBe("12345");
    const button = screen.getByRole("button", { name: "Войти" });
    expect(button).toHaveProperty("disabled", true);
    fireEvent.input(code, { target: { value: "12345 6x" } });
    expect([code.value, button.hasAttribute("disabled")]).toEqual(["123456", false]);
  });

  it("shows a wrong code by its dictionary text and stays", async () => {
    const { code, onSignedIn } = await openCodeStep({ "/auth/code/verify": { status: 400, body: { detail: "bad: code_invalid" } } });
    fireEvent.input(code, { target: { value: "123456" } });
    fireEvent.submit(code.closest("form")!);
    await screen.findByText("Код неверный");
    expect(onSignedIn).not.toHaveBeenCalled();
  });

  it("turns a resend refused with retry-after into the countdown, without an error", async () => {
    // Fake time from the start, so the first 60-second countdown can be run out at once.
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      await openCodeStep({ "/auth/resend-code": { status: 429, body: { detail: "resend_too_early" }, headers: { "retry-after": "42" } } });
      await vi.advanceTimersByTimeAsync(61_000);
      fireEvent.click(await screen.findByRole("button", { name: "Отправить код ещё раз" }));
      await screen.findByText(/· 42 с/);
      expect(screen.queryByRole("alert")).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it("signs in with a password without leaving the page, the token stored first", async () => {
    serve({ "/auth/device/start": DEVICE, "/auth/login": { status: 200, body: { access_token: "tok-9", token_type: "bearer" } } });
    const before = window.location.href;
    const onSignedIn = vi.fn(() => expect(getToken()).toBe("tok-9"));
    render(<SignInPanel onSignedIn={onSignedIn} />);
    fireEvent.click(await screen.findByRole("button", { name: "Войти по паролю" }));
    fireEvent.input(screen.getByPlaceholderText("Эл. почта"), { target: { value: "me@example.com" } });
    fireEvent.input(screen.getByPlaceholderText("Пароль"), { target: { value: "long-password" } });
    fireEvent.submit(screen.getByPlaceholderText("Пароль").closest("form")!);
    await waitFor(() => expect(onSignedIn).toHaveBeenCalledTimes(1));
    expect(window.location.href).toBe(before);
  });

  it("shows a wrong password by its dictionary text, never the service's code", async () => {
    serve({ "/auth/device/start": DEVICE, "/auth/login": { status: 401, body: { detail: "invalid_credentials" } } });
    const onSignedIn = vi.fn();
    render(<SignInPanel onSignedIn={onSignedIn} />);
    fireEvent.click(await screen.findByRole("button", { name: "Войти по паролю" }));
    fireEvent.input(screen.getByPlaceholderText("Эл. почта"), { target: { value: "me@example.com" } });
    fireEvent.input(screen.getByPlaceholderText("Пароль"), { target: { value: "wrong-password" } });
    fireEvent.submit(screen.getByPlaceholderText("Пароль").closest("form")!);
    expect((await screen.findByRole("alert")).textContent).toBe(ru.errInvalidCredentials);
    expect(onSignedIn).not.toHaveBeenCalled();
  });

  it("closes from the cancel button and from the layer outside the card", async () => {
    serve({ "/auth/device/start": DEVICE });
    const onClose = vi.fn();
    render(<SignInPanel onSignedIn={() => {}} onClose={onClose} />);
    fireEvent.click(screen.getByRole("button", { name: "Отмена" }));
    fireEvent.click(document.querySelector(".ws-signin-layer")!);
    fireEvent.click(document.querySelector(".ws-signin-card")!);
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});
