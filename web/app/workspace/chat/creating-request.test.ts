import { describe, expect, it } from "vitest";
import { ApiError } from "../../../lib/api.ts";
import { createOnce } from "./creating-request.ts";

const timeout = Object.assign(new Error("no answer"), { name: "TimeoutError" });

/** A `send` that fails with each of `failures` in turn, then answers "made"; it records the keys it got. */
function flaky(...failures: unknown[]) {
  const keys: string[] = [];
  return {
    keys,
    send: async (key: string) => {
      keys.push(key);
      const failure = failures.shift();
      if (failure !== undefined) throw failure;
      return "made";
    },
  };
}

describe("createOnce", () => {
  it.each([
    { name: "a reset connection", failures: [new TypeError("Failed to fetch")], tries: 2 },
    { name: "a gateway error, then a time-out", failures: [new ApiError("HTTP 502", { status: 502 }), timeout], tries: 3 },
  ])("retries after $name with the same key", async ({ failures, tries }) => {
    const server = flaky(...failures);
    await expect(createOnce({ send: server.send, delay: () => 0 })).resolves.toBe("made");
    expect(server.keys).toHaveLength(tries);
    expect(new Set(server.keys).size).toBe(1);
  });

  it.each([
    { name: "a refusal", error: new ApiError("title: required", { status: 422 }) },
    { name: "a server fault", error: new ApiError("HTTP 500", { status: 500 }) },
    { name: "a cancel", error: new DOMException("aborted", "AbortError") },
  ])("does not repeat after $name", async ({ error }) => {
    const server = flaky(error);
    await expect(createOnce({ send: server.send, delay: () => 0 })).rejects.toBe(error);
    expect(server.keys).toHaveLength(1);
  });

  it("gives up after three tries with the last error", async () => {
    const last = new TypeError("third");
    const server = flaky(new TypeError("first"), new TypeError("second"), last, new TypeError("never"));
    await expect(createOnce({ send: server.send, delay: () => 0 })).rejects.toBe(last);
    expect(server.keys).toHaveLength(3);
  });

  it("takes what the first try already made instead of making it again", async () => {
    const server = flaky(new TypeError("Failed to fetch"));
    const made = await createOnce({ send: server.send, findExisting: async () => "found", delay: () => 0 });
    expect(made).toBe("found");
    expect(server.keys).toHaveLength(1);
  });

  it("stops waiting for a retry when cancelled", async () => {
    const controller = new AbortController();
    const server = flaky(new TypeError("Failed to fetch"));
    const pending = createOnce({ send: server.send, signal: controller.signal, delay: () => 60_000 });
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: "AbortError" });
    expect(server.keys).toHaveLength(1);
  });
});
