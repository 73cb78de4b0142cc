import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createToastStore, TOAST_FADE_MS } from "./toast-store.ts";

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const summary = (store: ReturnType<typeof createToastStore>) =>
  store.toasts.value.map((toast) => ({ id: toast.id, text: toast.text, count: toast.count }));

describe("toast store", () => {
  it("folds three raises within 500 ms into one uncounted toast, and counts a raise 600 ms after the first", () => {
    const store = createToastStore();
    const ids = [store.show("Сбой", "error")];
    vi.advanceTimersByTime(200);
    ids.push(store.show("Сбой", "error"));
    vi.advanceTimersByTime(200);
    ids.push(store.show("Сбой", "error"));
    expect(new Set(ids)).toEqual(new Set([1]));
    expect(summary(store)).toEqual([{ id: 1, text: "Сбой", count: 1 }]);
    const stamp = store.toasts.value[0]!.stamp;

    vi.advanceTimersByTime(200); // 600 ms after the first raise
    expect(store.show("Сбой", "error")).toBe(1);
    expect(summary(store)).toEqual([{ id: 1, text: "Сбой", count: 2 }]);
    expect(store.toasts.value[0]!.stamp).not.toBe(stamp);
  });

  it("keeps the same text of another kind apart", () => {
    const store = createToastStore();
    store.show("Готово", "success");
    store.show("Готово", "info");
    expect(store.toasts.value.map((toast) => toast.kind)).toEqual(["success", "info"]);
  });

  it("a fourth distinct toast pushes out the oldest at once", () => {
    const store = createToastStore();
    for (const text of ["a", "b", "c", "d"]) store.show(text);
    expect(summary(store).map((toast) => toast.text)).toEqual(["b", "c", "d"]);
    expect(store.show("a")).toBe(5);
  });

  it("closing fades out before removal, at once under reduced motion", () => {
    const store = createToastStore();
    const id = store.show("x");
    store.close(id);
    expect(store.toasts.value[0]!.leaving).toBe(true);
    vi.advanceTimersByTime(TOAST_FADE_MS);
    expect(store.toasts.value).toEqual([]);

    vi.stubGlobal("matchMedia", (query: string) => ({ matches: query.includes("reduced-motion") }));
    const second = store.show("y");
    store.close(second);
    expect(store.toasts.value).toEqual([]);
  });

  it("closeNewest closes the newest toast and answers false when none is left", () => {
    const store = createToastStore();
    store.show("old");
    store.show("new");
    expect(store.closeNewest(true)).toBe(true);
    expect(summary(store).map((toast) => toast.text)).toEqual(["old"]);
    expect(store.closeNewest(true)).toBe(true);
    expect(store.closeNewest(true)).toBe(false);
  });
});
