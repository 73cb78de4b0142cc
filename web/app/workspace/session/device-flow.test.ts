import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DevicePollAnswer, DeviceStartAnswer } from "@quorix/protocol";
import { ApiError } from "../../../lib/api.ts";
import { createDeviceFlow, formatTimeLeft, pollPeriodMs } from "./device-flow.ts";

const grant = (fields: Partial<DeviceStartAnswer> = {}): DeviceStartAnswer => ({
  device_code: "dc",
  user_code: "ABCD-EFGH",
  verify_url: "http://service/auth/device?uc=ABCD-EFGH",
  interval: 5,
  expires_in: 600,
  ...fields,
});

/** A flow on fake time whose polls answer from `answers` (pending once they run out). */
function setup(start: DeviceStartAnswer, answers: (DevicePollAnswer | Error)[] = []) {
  const polls: number[] = [];
  const tokens: string[] = [];
  const flow = createDeviceFlow((token) => tokens.push(token), {
    start: async () => start,
    poll: async () => {
      polls.push(Date.now());
      const next = answers.shift() ?? { status: "pending" };
      if (next instanceof Error) throw next;
      return next;
    },
    now: () => Date.now(),
    describe: (error) => String((error as Error).message),
  });
  return { flow, polls, tokens };
}

/** Seconds after the start at which polls were sent. */
const secondsOf = (polls: number[], t0: number) => polls.map((at) => (at - t0) / 1000);

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(0);
});
afterEach(() => vi.useRealTimers());

describe("device sign-in polling", () => {
  it.each([
    [2, [5, 10, 15, 20]],
    [10, [10, 20]],
    [0, [5, 10, 15, 20]],
  ])("with interval %i polls at %j seconds within 20 s", async (interval, expected) => {
    const { flow, polls } = setup(grant({ interval }));
    await flow.start();
    await vi.advanceTimersByTimeAsync(20_000);
    expect(secondsOf(polls, 0)).toEqual(expected);
    flow.stop();
  });

  it("skips the polls of the next 20 s after a 429 without retry-after", async () => {
    const { flow, polls } = setup(grant({ interval: 5 }), [new ApiError("rate_limited", { status: 429 })]);
    await flow.start();
    await vi.advanceTimersByTimeAsync(40_000);
    // Paused from 5 s until 25 s: the turns at 10, 15 and 20 s pass without a request.
    expect(secondsOf(polls, 0)).toEqual([5, 25, 30, 35, 40]);
    flow.stop();
  });

  it("waits as long as retry-after says", async () => {
    const { flow, polls } = setup(grant({ interval: 5 }), [new ApiError("slow down", { status: 429, retryAfter: 12 })]);
    await flow.start();
    await vi.advanceTimersByTimeAsync(25_000);
    expect(secondsOf(polls, 0)).toEqual([5, 20, 25]);
    flow.stop();
  });

  it("signs in with the token of an authorized answer and stops polling", async () => {
    const { flow, polls, tokens } = setup(grant(), [{ status: "pending" }, { status: "authorized", access_token: "tok-1" }]);
    await flow.start();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(tokens).toEqual(["tok-1"]);
    expect(polls).toHaveLength(2);
  });

  it.each([
    ["denied answer", { status: "denied" } as DevicePollAnswer, "denied"],
    ["expired code error", new ApiError("device_code_expired", { status: 400 }), "expired"],
    ["unknown code (404)", new ApiError("HTTP 404", { status: 404 }), "expired"],
  ])("ends on a %s", async (_, answer, state) => {
    const { flow, polls } = setup(grant(), [answer]);
    await flow.start();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(flow.state.value).toBe(state);
    expect(polls).toHaveLength(1);
  });

  it("keeps waiting through other failures", async () => {
    const { flow, polls } = setup(grant(), [new ApiError("HTTP 500", { status: 500 }), new TypeError("Failed to fetch")]);
    await flow.start();
    await vi.advanceTimersByTimeAsync(15_000);
    expect(flow.state.value).toBe("waiting");
    expect(polls).toHaveLength(3);
    flow.stop();
  });

  it("expires by the clock without asking the service, and counts the time left down", async () => {
    const { flow, polls } = setup(grant({ interval: 5, expires_in: 12 }));
    await flow.start();
    expect(flow.secondsLeft.value).toBe(12);
    await vi.advanceTimersByTimeAsync(3_000);
    expect(flow.secondsLeft.value).toBe(9);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(flow.state.value).toBe("expired");
    expect(secondsOf(polls, 0)).toEqual([5, 10]);
  });

  it("ignores an answer that arrives after the flow was stopped", async () => {
    let answer!: (value: DevicePollAnswer) => void;
    const tokens: string[] = [];
    const flow = createDeviceFlow((token) => tokens.push(token), {
      start: async () => grant(),
      poll: () => new Promise((resolve) => (answer = resolve)),
      now: () => Date.now(),
    });
    await flow.start();
    await vi.advanceTimersByTimeAsync(5_000);
    flow.stop();
    answer({ status: "authorized", access_token: "late" });
    await vi.advanceTimersByTimeAsync(0);
    expect(tokens).toEqual([]);
  });

  it("shows a failed start as an error and starts afresh on request", async () => {
    let fail = true;
    const flow = createDeviceFlow(() => {}, {
      start: async () => {
        if (fail) throw new ApiError("rate_limited", { status: 429 });
        return grant();
      },
      describe: (error) => "mapped: " + (error as Error).message,
    });
    await flow.start();
    expect([flow.state.value, flow.errorText.value]).toEqual(["error", "mapped: rate_limited"]);
    fail = false;
    await flow.start();
    expect([flow.state.value, flow.errorText.value, flow.grant.value?.userCode]).toEqual(["waiting", "", "ABCD-EFGH"]);
    flow.stop();
  });
});

describe("device sign-in helpers", () => {
  it.each([
    [undefined, 5000],
    [3, 5000],
    [7, 7000],
  ])("polls a grant with interval %s every %i ms", (interval, ms) => {
    expect(pollPeriodMs(interval)).toBe(ms);
  });

  it.each([
    [600, "10:00"],
    [61, "1:01"],
    [9, "0:09"],
  ])("shows %i seconds as %s", (seconds, text) => {
    expect(formatTimeLeft(seconds)).toBe(text);
  });
});
