import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { openExternal } from "./external.ts";
import { installBridge } from "./agent-fakes.testing.ts";

let assign: ReturnType<typeof vi.spyOn>;
let warn: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  assign = vi.spyOn(window.location, "assign").mockImplementation(() => {});
  warn = vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  vi.restoreAllMocks();
  delete window.__QUORIX__;
});

describe("openExternal", () => {
  it("inside the host hands the address to the system and stays on the page", async () => {
    const invoke = installBridge();
    await openExternal("https://example.org/pay?id=1");
    expect(invoke).toHaveBeenCalledWith("open_external", { url: "https://example.org/pay?id=1" });
    expect(assign).not.toHaveBeenCalled();
  });

  it("when the host cannot open it, warns and goes there in the page", async () => {
    installBridge({
      open: () => {
        throw new Error("failed to open url: no handler");
      },
    });
    await openExternal("mailto:help@example.org");
    expect(warn).toHaveBeenCalledWith(
      "[quorix] open_external failed, falling back to in-app navigation:",
      new Error("failed to open url: no handler"),
    );
    expect(assign).toHaveBeenCalledWith("mailto:help@example.org");
  });

  it.each(["https://example.org/", "http://example.org/", "mailto:a@b.c", "/legal/terms"])(
    "in a browser goes to %s in the page",
    async (url) => {
      await openExternal(url);
      expect(assign).toHaveBeenCalledWith(url);
    },
  );

  it.each(["javascript:alert(1)", " JavaScript:alert(1)", "data:text/html,<script>alert(1)</script>", "file:///etc/passwd"])(
    "refuses %s in the host and in a browser",
    async (url) => {
      await openExternal(url);
      const invoke = installBridge();
      await openExternal(url);
      expect(invoke).not.toHaveBeenCalled();
      expect(assign).not.toHaveBeenCalled();
    },
  );
});
