import { describe, expect, it } from "vitest";
import { frameEffect, type FrameEffect } from "./frames.ts";

const texts = { terminalReady: "Connected", replayLabel: "— previous output —" };
const b64 = (text: string) => Buffer.from(text, "utf8").toString("base64");
const frame = (kind: unknown, data?: unknown) => JSON.stringify({ kind, data });

/** The writes as one text, bytes decoded, so a case reads as what the terminal shows. */
function shown(effect: FrameEffect | null): string | null {
  if (!effect) return null;
  return effect.writes.map((item) => (typeof item === "string" ? item : new TextDecoder().decode(item))).join("");
}

describe("terminal frames", () => {
  it.each([
    {
      name: "ready prints the shell and the folder in green and starts the connection",
      raw: frame("ready", { shell: "bash", cwd: "/workspace/app" }),
      text: "\x1b[32m✓ Connected — bash@ubuntu:/workspace/app\x1b[0m\r\n",
      ready: true,
    },
    {
      name: "ready with an empty cwd names the folder that was asked for",
      raw: frame("ready", { shell: "bash", cwd: "" }),
      text: "\x1b[32m✓ Connected — bash@ubuntu:/asked/for\x1b[0m\r\n",
      ready: true,
    },
    {
      name: "ready of a shell started for this connection says it is fresh",
      raw: frame("ready", { shell: "bash", cwd: "/w", fresh: true }),
      text: "\x1b[32m✓ Connected — bash@ubuntu:/w\x1b[0m\r\n",
      ready: true,
      fresh: true,
    },
    {
      name: "replay prints the label dimmed on its own line, the earlier output and one more line end",
      raw: frame("replay", { b64: b64("$ echo hi\r\nhi\r\n$ ") }),
      text: "\x1b[2m— previous output —\x1b[0m\r\n$ echo hi\r\nhi\r\n$ \r\n",
    },
    {
      name: "agent output with an explanation puts it above the output in bright black",
      raw: frame("agent_output", { b64: b64("$ ls\r\na.txt\r\n"), explanation: "List files · exit 0" }),
      text: "\r\n\x1b[90m💡 List files · exit 0\x1b[0m\r\n$ ls\r\na.txt\r\n",
    },
    {
      name: "agent output without an explanation is the output alone",
      raw: frame("agent_output", { b64: b64("plain") }),
      text: "plain",
    },
    {
      name: "limit prints the message in red and raises the limit flag",
      raw: frame("limit", { message: "Limit exhausted" }),
      text: "\r\n\x1b[31mLimit exhausted\x1b[0m\r\n",
      limit: true,
    },
    {
      name: "error prints the message in red and nothing else",
      raw: frame("error", { message: "Too many open terminals" }),
      text: "\r\n\x1b[31mToo many open terminals\x1b[0m\r\n",
    },
    {
      name: "control characters in the service's texts cannot steer the terminal",
      raw: frame("agent_output", { b64: b64("x"), explanation: "evil\x1b]0;title\x07\r\nname" }),
      text: "\r\n\x1b[90m💡 evil ]0;title   name\x1b[0m\r\nx",
    },
  ])("$name", ({ raw, text, ready, fresh, limit }) => {
    const effect = frameEffect(raw, "/asked/for", texts);
    expect(shown(effect)).toBe(text);
    expect(effect?.ready ?? false).toBe(ready ?? false);
    expect(effect?.fresh ?? false).toBe(fresh ?? false);
    expect(effect?.limit ?? false).toBe(limit ?? false);
  });

  it("hands replayed output over as bytes, split multi-byte characters and all", () => {
    const bytes = Uint8Array.from([0xd0, 0x9f, 0x1b, 0x5b, 0x33, 0x31, 0x6d, 0xff]);
    const effect = frameEffect(frame("replay", { b64: Buffer.from(bytes).toString("base64") }), "", texts);
    expect(effect?.writes[1]).toEqual(bytes);
  });

  it.each([
    ["text that is not JSON", "not json {"],
    ["JSON that is not an object", "42"],
    ["an unknown kind", frame("resize", { cols: 80 })],
    ["no kind at all", JSON.stringify({ data: {} })],
    ["replay with a b64 that is not base64", frame("replay", { b64: "%%%" })],
    ["agent output without b64", frame("agent_output", { explanation: "x" })],
  ])("drops %s", (_name, raw) => {
    expect(frameEffect(raw, "/workspace", texts)).toBeNull();
  });
});
