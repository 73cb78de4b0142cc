import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SEARCH_DELAY_MS, createChatSearch } from "./chat-search.ts";

const chat = (id: string) => ({ id, title: id });

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("chat search", () => {
  it("searches only from two characters, 250 ms after the last change", async () => {
    const find = vi.fn(async (q: string) => [chat(q)]);
    const search = createChatSearch(find);
    search.setQuery(" a ");
    await vi.advanceTimersByTimeAsync(SEARCH_DELAY_MS * 2);
    expect(find).not.toHaveBeenCalled();
    expect(search.results.value).toBeNull();

    search.setQuery(" ab");
    await vi.advanceTimersByTimeAsync(SEARCH_DELAY_MS - 1);
    search.setQuery(" abc ");
    await vi.advanceTimersByTimeAsync(SEARCH_DELAY_MS - 1);
    expect(find).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(find.mock.calls).toEqual([["abc"]]);
    expect(search.results.value).toEqual([chat("abc")]);

    // Back under two characters: the tree again, at once.
    search.setQuery("a");
    expect(search.results.value).toBeNull();
  });

  it("drops the answer of a query that has changed since", async () => {
    let releaseSlow!: (value: unknown) => void;
    const find = vi.fn((q: string) => (q === "old" ? new Promise((resolve) => (releaseSlow = resolve)) : Promise.resolve([chat("new")])));
    const search = createChatSearch(find);
    search.setQuery("old");
    await vi.advanceTimersByTimeAsync(SEARCH_DELAY_MS);
    search.setQuery("new");
    await vi.advanceTimersByTimeAsync(SEARCH_DELAY_MS);
    expect(search.results.value).toEqual([chat("new")]);
    releaseSlow([chat("old")]);
    await vi.advanceTimersByTimeAsync(0);
    expect(search.results.value).toEqual([chat("new")]);
  });

  it.each([
    ["a failure", () => Promise.reject(new Error("HTTP 500"))],
    ["an answer that is not a list", () => Promise.resolve({ detail: "x" })],
  ])("reads %s as nothing found", async (_, find) => {
    const search = createChatSearch(find);
    search.setQuery("report");
    await vi.advanceTimersByTimeAsync(SEARCH_DELAY_MS);
    expect(search.results.value).toEqual([]);
  });

  it("asks nothing after the sidebar went away", async () => {
    const find = vi.fn(async () => []);
    const search = createChatSearch(find);
    search.setQuery("report");
    search.dispose();
    await vi.advanceTimersByTimeAsync(SEARCH_DELAY_MS * 2);
    expect(find).not.toHaveBeenCalled();
  });
});
