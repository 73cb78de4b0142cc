import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { ToastRegion } from "./toast-region.tsx";
import { createToastStore, TOAST_FADE_MS } from "./toast-store.ts";
import { useEscape } from "./use-escape.ts";

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function setup() {
  const store = createToastStore();
  render(<ToastRegion store={store} />);
  const texts = () => [...document.querySelectorAll(".toast-text")].map((node) => node.textContent);
  return { store, texts };
}

describe("notification region", () => {
  // The durations are written out: a wrong constant in the store must fail here.
  it.each([
    ["success", 2000],
    ["info", 2500],
    ["warning", 3500],
    ["error", 4000],
    ["action", 6000],
  ] as const)("a %s toast stays %i ms, then fades out", (kind, ms) => {
    const { store, texts } = setup();
    act(() => void store.show("note", kind));
    act(() => void vi.advanceTimersByTime(ms - 1));
    expect(texts()).toEqual(["note"]);
    act(() => void vi.advanceTimersByTime(1 + TOAST_FADE_MS));
    expect(texts()).toEqual([]);
  });

  it("names each card by its kind and the action button apart from any card", () => {
    const { store } = setup();
    act(() => {
      store.show("a", "success");
      store.show("b", "action", { actionLabel: "Вернуть", action: () => {} });
    });
    const cards = [...document.querySelectorAll(".toast")];
    expect(cards.map((card) => card.className)).toEqual(["toast toast-kind-success", "toast toast-kind-action"]);
    const button = screen.getByRole("button", { name: "Вернуть" });
    expect(button.className).toBe("toast-action-button");
    expect(cards.some((card) => card.classList.contains(button.className))).toBe(false);
  });

  it("leaves Escape to an open dialog", () => {
    const { store, texts } = setup();
    const Dialog = () => {
      useEscape(() => {});
      return null;
    };
    act(() => void store.show("stay", "info"));
    const dialog = render(<Dialog />);
    fireEvent.keyDown(document.body, { key: "Escape" });
    act(() => void vi.advanceTimersByTime(TOAST_FADE_MS));
    expect(texts()).toEqual(["stay"]);
    dialog.unmount();
    fireEvent.keyDown(document.body, { key: "Escape" });
    act(() => void vi.advanceTimersByTime(TOAST_FADE_MS));
    expect(texts()).toEqual([]);
  });

  it("holds the timer while the pointer is over the toast and restarts it in full afterwards", () => {
    const { store, texts } = setup();
    act(() => void store.show("hover me", "info"));
    const card = document.querySelector(".toast")!;
    act(() => void vi.advanceTimersByTime(2500 - 100));
    fireEvent.pointerEnter(card);
    act(() => void vi.advanceTimersByTime(10000));
    expect(texts()).toEqual(["hover me"]);
    fireEvent.pointerLeave(card);
    act(() => void vi.advanceTimersByTime(2500 - 100));
    expect(texts()).toEqual(["hover me"]);
    act(() => void vi.advanceTimersByTime(100 + TOAST_FADE_MS));
    expect(texts()).toEqual([]);
  });

  it("holds the timer while the toast has the focus", () => {
    const { store, texts } = setup();
    act(() => void store.show("focus me", "warning"));
    const close = screen.getByRole("button", { name: "Закрыть уведомление" });
    fireEvent.focusIn(close);
    act(() => void vi.advanceTimersByTime(3500 * 3));
    expect(texts()).toEqual(["focus me"]);
  });

  it("a repeat restarts the timer and shows the counter", () => {
    const { store, texts } = setup();
    act(() => void store.show("again", "info"));
    act(() => void vi.advanceTimersByTime(2000));
    act(() => void store.show("again", "info"));
    expect(texts()).toEqual(["again ×2"]);
    act(() => void vi.advanceTimersByTime(2000));
    expect(texts()).toEqual(["again ×2"]);
  });

  it("announces errors assertively and others politely, and Escape closes the newest", () => {
    const { store, texts } = setup();
    act(() => {
      store.show("note", "info");
      store.show("broken", "error");
    });
    expect(screen.getByRole("alert").textContent).toContain("broken");
    expect(screen.getByRole("alert").getAttribute("aria-live")).toBe("assertive");
    expect(screen.getByRole("status").getAttribute("aria-live")).toBe("polite");
    expect(screen.getByRole("region", { name: "Уведомления" })).toBeTruthy();
    act(() => {
      fireEvent.keyDown(window, { key: "Escape" });
      vi.advanceTimersByTime(TOAST_FADE_MS);
    });
    expect(texts()).toEqual(["note"]);
  });

  it("the action button runs the action and closes the toast", () => {
    const { store, texts } = setup();
    const action = vi.fn();
    act(() => void store.show("undo?", "action", { actionLabel: "Вернуть", action }));
    fireEvent.click(screen.getByRole("button", { name: "Вернуть" }));
    act(() => void vi.advanceTimersByTime(TOAST_FADE_MS));
    expect(action).toHaveBeenCalledTimes(1);
    expect(texts()).toEqual([]);
  });
});
