import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { UpdatePrompt } from "./update-prompt.tsx";
import { type UpdateHost } from "./update-controller.ts";
import { locale } from "../lib/i18n/index.ts";

/** A scriptable stand-in for the desktop host's updater. */
function fakeHost() {
  const checks: Array<{ resolve: (v: { version: string } | null) => void; reject: (e: Error) => void }> = [];
  const installs: Array<{ resolve: () => void; reject: (e: Error) => void }> = [];
  const progress = new Set<(percent: number) => void>();
  const status = new Set<(value: string) => void>();
  const host: UpdateHost = {
    appVersion: vi.fn(async () => "0.9.36"),
    checkUpdate: vi.fn(() => new Promise<{ version: string } | null>((resolve, reject) => checks.push({ resolve, reject }))),
    installUpdate: vi.fn(() => new Promise<void>((resolve, reject) => installs.push({ resolve, reject }))),
    onProgress: (handler) => {
      progress.add(handler);
      return () => progress.delete(handler);
    },
    onStatus: (handler) => {
      status.add(handler);
      return () => status.delete(handler);
    },
  };
  return { host, checks, installs, progress, status };
}

/** Lets pending promise callbacks run inside act. */
const settle = () => act(async () => {});

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  cleanup();
  locale.value = "ru";
  vi.useRealTimers();
});

/** The silent check's period, written out: a wrong constant must fail the tests. */
const SIX_HOURS = 6 * 60 * 60 * 1000;

/** A prompt whose silent first check has found version 0.9.40 and offers it. */
async function startWithOffer() {
  const fake = fakeHost();
  render(<UpdatePrompt host={fake.host} />);
  await act(async () => void vi.advanceTimersByTime(1000));
  fake.checks[0]!.resolve({ version: "0.9.40" });
  await settle();
  return fake;
}

describe("update prompt", () => {
  it("shows the version and offers an update found by the silent check one second after start", async () => {
    const fake = fakeHost();
    render(<UpdatePrompt host={fake.host} />);
    await settle();
    expect(screen.getByText("v0.9.36")).toBeTruthy();
    expect(fake.host.checkUpdate).not.toHaveBeenCalled();
    await act(async () => void vi.advanceTimersByTime(1000));
    expect(fake.host.checkUpdate).toHaveBeenCalledTimes(1);
    fake.checks[0]!.resolve({ version: "0.9.40" });
    await settle();
    expect(screen.getByRole("dialog").textContent).toContain("Доступно обновление");
    expect(screen.getByText("QUORIX 0.9.40")).toBeTruthy();
  });

  it("after 'later' the six-hourly silent check is skipped, but a forced check runs and offers again", async () => {
    const fake = await startWithOffer();
    fireEvent.click(screen.getByRole("button", { name: "Позже" }));
    expect(screen.queryByRole("dialog")).toBeNull();

    await act(async () => void vi.advanceTimersByTime(SIX_HOURS));
    expect(fake.host.checkUpdate).toHaveBeenCalledTimes(1);

    fireEvent.click(screen.getByRole("button", { name: "Проверить обновления" }));
    expect(screen.getByRole("button", { name: "Проверяю…" }).hasAttribute("disabled")).toBe(true);
    fake.checks[1]!.resolve({ version: "0.9.41" });
    await settle();
    expect(screen.getByText("QUORIX 0.9.41")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Проверить обновления" })).toBeTruthy();
  });

  it("a click outside the offer counts as later", async () => {
    const fake = await startWithOffer();
    fireEvent.click(document.querySelector(".update-backdrop")!);
    expect(screen.queryByRole("dialog")).toBeNull();
    await act(async () => void vi.advanceTimersByTime(SIX_HOURS));
    expect(fake.host.checkUpdate).toHaveBeenCalledTimes(1);
  });

  it.each([
    { case: "no update after a forced check", outcome: null, status: "Установлена последняя версия", english: "You have the latest version" },
    {
      case: "a failed check, cut to 160 characters",
      outcome: new Error("update check failed: " + "x".repeat(300)),
      status: "Не удалось проверить обновления: " + ("update check failed: " + "x".repeat(300)).slice(0, 160),
      english: "Could not check for updates: " + ("update check failed: " + "x".repeat(300)).slice(0, 160),
    },
  ])("status line after $case, redrawn in English after a language switch", async ({ outcome, status, english }) => {
    const fake = fakeHost();
    render(<UpdatePrompt host={fake.host} />);
    fireEvent.click(screen.getByRole("button", { name: "Проверить обновления" }));
    if (outcome instanceof Error) fake.checks[0]!.reject(outcome);
    else fake.checks[0]!.resolve(outcome);
    await settle();
    expect(screen.getByText(status)).toBeTruthy();
    await act(async () => void (locale.value = "en"));
    expect(screen.getByText(english)).toBeTruthy();
    expect(screen.getByRole("button", { name: "Check for updates" })).toBeTruthy();
  });

  it("a silent check that finds nothing leaves the status line empty, and checks never overlap", async () => {
    const fake = fakeHost();
    render(<UpdatePrompt host={fake.host} />);
    await act(async () => void vi.advanceTimersByTime(1000));
    // The silent check is still running: the button does not start a second one.
    fireEvent.click(screen.getByRole("button", { name: "Проверить обновления" }));
    expect(fake.host.checkUpdate).toHaveBeenCalledTimes(1);
    fake.checks[0]!.resolve(null);
    await settle();
    expect(document.querySelector(".update-status")).toBeNull();
    // The next silent check comes six hours later, not a moment sooner.
    await act(async () => void vi.advanceTimersByTime(SIX_HOURS - 1));
    expect(fake.host.checkUpdate).toHaveBeenCalledTimes(1);
    await act(async () => void vi.advanceTimersByTime(1));
    expect(fake.host.checkUpdate).toHaveBeenCalledTimes(2);
  });

  it("installs with progress, switches to installing, and shows the restart once the command returns", async () => {
    const fake = await startWithOffer();
    fireEvent.click(screen.getByRole("button", { name: "Обновить" }));
    await settle();
    // Subscribed before the command was invoked.
    expect(fake.progress.size).toBe(1);
    expect(fake.host.installUpdate).toHaveBeenCalledTimes(1);
    expect(screen.getByText("Загрузка обновления… 0%")).toBeTruthy();
    act(() => fake.progress.forEach((handler) => handler(42)));
    expect(screen.getByText("Загрузка обновления… 42%")).toBeTruthy();
    expect(screen.getByRole("progressbar").getAttribute("aria-valuenow")).toBe("42");
    act(() => fake.status.forEach((handler) => handler("installing")));
    expect(screen.getByText("Установка обновления…")).toBeTruthy();
    fake.installs[0]!.resolve();
    await settle();
    expect(screen.getByText("Перезапускаем приложение…")).toBeTruthy();
  });

  it("a failed install shows the error with only the update button, which starts the install again", async () => {
    const fake = await startWithOffer();
    fireEvent.click(screen.getByRole("button", { name: "Обновить" }));
    fake.installs[0]!.reject(new Error("update download failed: timeout"));
    await settle();
    expect(screen.getByText("Не удалось обновиться. Скачайте новую версию с сайта.")).toBeTruthy();
    expect(fake.progress.size).toBe(0);
    const buttons = [...screen.getByRole("dialog").querySelectorAll("button")].map((button) => button.textContent);
    expect(buttons).toEqual(["Обновить"]);
    fireEvent.click(screen.getByRole("button", { name: "Обновить" }));
    await settle();
    expect(fake.host.installUpdate).toHaveBeenCalledTimes(2);
    expect(screen.getByText("Загрузка обновления… 0%")).toBeTruthy();
  });
});
