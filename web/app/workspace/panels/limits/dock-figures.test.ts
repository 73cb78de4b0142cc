import { describe, expect, it } from "vitest";
import { dockPercent, resetClock, windowLabelKey, type DockLimits } from "./dock-figures.ts";

describe("limits dock figures", () => {
  it.each<[string, DockLimits | null, number]>([
    ["0 before the first answer", null, 0],
    ["the service's own short figure, rounded", { pct_left: { short: 42.6, week: 1, month: 1 }, tokens_used: 0, tokens_limit: 10 }, 43],
    ["used over limit without pct_left", { tokens_used: 250, tokens_limit: 1000 }, 75],
    ["100 without a limit", { tokens_used: 250, tokens_limit: 0 }, 100],
    ["0, not a negative figure, past the limit", { tokens_used: 1500, tokens_limit: 1000 }, 0],
    ["the counters when pct_left lacks the short figure", { pct_left: { week: 5 } as never, tokens_used: 900, tokens_limit: 1000 }, 10],
  ])("%s", (_, info, percent) => {
    expect(dockPercent(info)).toBe(percent);
  });

  it.each<[number | undefined, string]>([
    [0, "limitsDockDay"],
    [undefined, "limitsDockDay"],
    [5, "limitsDock5h"],
  ])("window_hours %j is labelled %s", (hours, key) => {
    expect(windowLabelKey({ window_hours: hours })).toBe(key);
  });

  // The interface starts in Russian, which writes the time as 17:05.
  it("shows the reset time only while something is spent and the time is readable", () => {
    const at = new Date(2026, 11, 13, 17, 5).toISOString();
    expect(resetClock({ next_reset: at }, 75)).toBe("17:05");
    expect(resetClock({ next_reset: at }, 100)).toBe("");
    expect(resetClock({ next_reset: "soon" }, 10)).toBe("");
    expect(resetClock({}, 10)).toBe("");
  });
});
