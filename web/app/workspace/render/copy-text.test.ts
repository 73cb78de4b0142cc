import { afterEach, describe, expect, it, vi } from "vitest";
import { copyText } from "./copy-text.ts";
import { tooltipPosition } from "./copy-control.tsx";

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function setClipboard(secure: boolean, writeText?: (text: string) => Promise<void>) {
  vi.stubGlobal("isSecureContext", secure);
  Object.defineProperty(navigator, "clipboard", { value: writeText ? { writeText } : undefined, configurable: true });
}

describe("copyText", () => {
  it.each([
    { name: "the clipboard takes it", secure: true, clipboard: "ok", command: false, want: "ok", usedCommand: false },
    { name: "the clipboard refuses, the copy command works", secure: true, clipboard: "refuse", command: true, want: "ok", usedCommand: true },
    { name: "no secure context, the copy command works", secure: false, clipboard: "ok", command: true, want: "ok", usedCommand: true },
    { name: "both fail", secure: true, clipboard: "refuse", command: false, want: "failed", usedCommand: true },
    { name: "the copy command throws", secure: false, clipboard: "none", command: "throw", want: "failed", usedCommand: true },
  ] as const)("$name", async ({ secure, clipboard, command, want, usedCommand }) => {
    const writeText = vi.fn((_: string) => (clipboard === "ok" ? Promise.resolve() : Promise.reject(new Error("denied"))));
    setClipboard(secure, clipboard === "none" ? undefined : writeText);
    let copiedFromArea: string | null = null;
    const exec = vi.fn(() => {
      if (command === "throw") throw new Error("no");
      copiedFromArea = (document.activeElement as HTMLTextAreaElement | null)?.value ?? document.querySelector("textarea")?.value ?? null;
      return command;
    });
    document.execCommand = exec as unknown as typeof document.execCommand;
    expect(await copyText("hello")).toBe(want);
    expect(exec.mock.calls.length > 0).toBe(usedCommand);
    if (usedCommand && command === true) expect(copiedFromArea).toBe("hello");
    // The helper area never stays in the page.
    expect(document.querySelector("textarea")).toBeNull();
  });
});

describe("tooltip position", () => {
  const control = (top: number) => ({ left: 100, width: 40, top, bottom: top + 28, height: 28 }) as DOMRect;
  it.each([
    { name: "room above: centred above, 8 px away", top: 200, want: { left: 80, top: 200 - 8 - 20 } },
    { name: "too close to the top: below", top: 20, want: { left: 80, top: 20 + 28 + 8 } },
    { name: "exactly 4 px left above: still above", top: 32, want: { left: 80, top: 4 } },
  ])("$name", ({ top, want }) => {
    expect(tooltipPosition(control(top), { width: 80, height: 20 })).toEqual(want);
  });
});
