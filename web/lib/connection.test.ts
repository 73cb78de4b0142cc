import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { backoffDelay, createConnectionStore, type ConnectionEnvironment, type ConnectionStore } from "./connection.ts";

/** A window stand-in whose network the test switches. */
function fakeEnvironment(onLine = true) {
  const listeners = new Map<string, Set<() => void>>();
  const env: ConnectionEnvironment & { fire(type: "online" | "offline"): void } = {
    navigator: { onLine },
    addEventListener: (type, listener) => {
      if (!listeners.has(type)) listeners.set(type, new Set());
      listeners.get(type)!.add(listener);
    },
    removeEventListener: (type, listener) => listeners.get(type)?.delete(listener),
    fire(type) {
      env.navigator.onLine = type === "online";
      for (const listener of listeners.get(type) ?? []) listener();
    },
  };
  return env;
}

const resetError = () => new TypeError("Failed to fetch");
const abortError = () => new DOMException("The operation was aborted.", "AbortError");

let store: ConnectionStore;
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  store?.dispose();
  vi.useRealTimers();
});

describe("connection store", () => {
  it("starts from the browser's own view of the network", () => {
    expect(createConnectionStore(fakeEnvironment(true)).state.value).toBe("online");
    expect(createConnectionStore(fakeEnvironment(false)).state.value).toBe("offline");
  });

  it.each([
    ["a connection reset", () => store.noteFailure(resetError()), "reconnecting", 1],
    ["a 502 from a gateway", () => store.noteAnswer(502), "reconnecting", 1],
    ["a 503 while the service restarts", () => store.noteAnswer(503), "reconnecting", 1],
    ["a request the page aborted", () => store.noteFailure(abortError()), "online", 0],
    ["a refusal (the service answered)", () => store.noteAnswer(422), "online", 0],
    ["an ended session (the service answered)", () => store.noteAnswer(401), "online", 0],
  ] as const)("after %s it is %s", (_name, outcome, state, failures) => {
    store = createConnectionStore(fakeEnvironment());
    outcome();
    expect(store.state.value).toBe(state);
    expect(store.failures.value).toBe(failures);
  });

  it("follows the browser's offline and online events, and any answer brings it back online once", () => {
    const env = fakeEnvironment();
    store = createConnectionStore(env);
    const reconnected = vi.fn();
    store.onReconnect(reconnected);
    env.fire("offline");
    expect(store.state.value).toBe("offline");
    store.noteFailure(resetError());
    expect(store.state.value).toBe("offline");
    env.fire("online");
    expect(store.state.value).toBe("reconnecting");
    expect(reconnected).not.toHaveBeenCalled();
    store.noteAnswer(200);
    store.noteAnswer(200);
    expect(store.state.value).toBe("online");
    expect(reconnected).toHaveBeenCalledTimes(1);
  });

  it("slows polls with the back-off while the service is away and gives them their pace back after", () => {
    store = createConnectionStore(fakeEnvironment());
    expect(store.pollDelay(3000)).toBe(3000);
    const delays: number[] = [];
    for (let i = 0; i < 7; i++) {
      store.noteFailure(resetError());
      delays.push(store.pollDelay(3000));
    }
    expect(delays).toEqual([3000, 3000, 4000, 8000, 16000, 30000, 30000]);
    store.noteAnswer(200);
    expect(store.pollDelay(3000)).toBe(3000);
    expect([0, 1, 2, 5, 9].map((n) => backoffDelay(n))).toEqual([1000, 2000, 4000, 30000, 30000]);
  });

  it("probes with the back-off while not online, and stops once the service answers", async () => {
    store = createConnectionStore(fakeEnvironment());
    let serviceUp = false;
    const probe = vi.fn(async () => {
      if (serviceUp) store.noteAnswer(200);
      else store.noteFailure(resetError());
    });
    const stop = store.keepProbing(probe);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(probe).not.toHaveBeenCalled();

    // Three requests failing together are one outage: the first probe still comes after 1 s.
    for (let i = 0; i < 3; i++) store.noteFailure(resetError());
    await vi.advanceTimersByTimeAsync(999);
    expect(probe).toHaveBeenCalledTimes(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(probe).toHaveBeenCalledTimes(1);
    // The probe's own tries set the pace: the next one waits 2 s, the one after 4 s.
    await vi.advanceTimersByTimeAsync(1999);
    expect(probe).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(probe).toHaveBeenCalledTimes(2);
    serviceUp = true;
    await vi.advanceTimersByTimeAsync(4000);
    expect(probe).toHaveBeenCalledTimes(3);
    expect(store.state.value).toBe("online");
    await vi.advanceTimersByTimeAsync(120_000);
    expect(probe).toHaveBeenCalledTimes(3);

    stop();
    store.noteFailure(resetError());
    await vi.advanceTimersByTimeAsync(120_000);
    expect(probe).toHaveBeenCalledTimes(3);
  });
});
