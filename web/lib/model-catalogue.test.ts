import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CATALOGUE_TTL_MS, createCatalogueCache, normaliseCatalogue } from "./model-catalogue.ts";

const LEVELS = [{ id: "fast", name_ru: "Быстрый", name_en: "Fast", hint_ru: "", hint_en: "" }];
const answer = (tag: string) => ({ defaults: [], available: [{ id: tag, name: tag }], levels: LEVELS });

/** A fetch whose answers the test releases one by one, counting the requests. */
function pendingFetch() {
  const releases: ((value: unknown) => void)[] = [];
  const failures: ((error: Error) => void)[] = [];
  const fetch = vi.fn(
    () =>
      new Promise<unknown>((resolve, reject) => {
        releases.push(resolve);
        failures.push(reject);
      }),
  );
  return { fetch, answer: (i: number, value: unknown) => releases[i]!(value), fail: (i: number) => failures[i]!(new Error("HTTP 502")) };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("catalogue cache", () => {
  it("shares one request between callers and reuses the answer for 60 s", async () => {
    const service = pendingFetch();
    const cache = createCatalogueCache(service.fetch);
    const first = cache.get();
    const second = cache.get();
    expect(service.fetch).toHaveBeenCalledTimes(1);
    service.answer(0, answer("a"));
    expect(await first).toBe(await second);

    vi.advanceTimersByTime(CATALOGUE_TTL_MS - 1);
    expect((await cache.get()).available[0]!.id).toBe("a");
    expect(service.fetch).toHaveBeenCalledTimes(1);

    vi.advanceTimersByTime(1);
    const fresh = cache.get();
    expect(service.fetch).toHaveBeenCalledTimes(2);
    // Until the new answer arrives the old one is still what the picker starts with.
    expect(cache.peek()!.available[0]!.id).toBe("a");
    service.answer(1, answer("b"));
    expect((await fresh).available[0]!.id).toBe("b");
  });

  it("forgets a failed request, so the next caller asks again", async () => {
    const service = pendingFetch();
    const cache = createCatalogueCache(service.fetch);
    const failing = cache.get();
    service.fail(0);
    await expect(failing).rejects.toThrow("HTTP 502");
    expect(cache.peek()).toBeNull();

    const retry = cache.get();
    expect(service.fetch).toHaveBeenCalledTimes(2);
    service.answer(1, answer("c"));
    expect((await retry).available[0]!.id).toBe("c");
  });
});

describe("normaliseCatalogue", () => {
  it("keeps readable entries and turns missing lists into empty ones", () => {
    expect(
      normaliseCatalogue({
        defaults: "nope",
        available: [{ id: "m", name: "M" }, { id: 3 }, null],
        levels: [{ id: "deep", name_en: "Deep" }, { name_ru: "без id" }],
      }),
    ).toEqual({
      defaults: [],
      available: [{ id: "m", name: "M" }],
      levels: [{ id: "deep", name_ru: "", name_en: "Deep", hint_ru: "", hint_en: "" }],
    });
    expect(normaliseCatalogue(null)).toEqual({ defaults: [], available: [], levels: [] });
  });
});
