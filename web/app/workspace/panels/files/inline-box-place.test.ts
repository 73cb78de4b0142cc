import { describe, expect, it } from "vitest";
import { inlineBoxPosition, inlineBoxWidth } from "./inline-box-place.ts";

describe("inline box placement", () => {
  const area = { left: 100, top: 50, width: 800 };
  it.each([
    { name: "above the selection", start: { left: 300, top: 250 }, want: { left: 200, top: 144 } },
    { name: "never above 6 px", start: { left: 300, top: 80 }, want: { left: 200, top: 6 } },
    { name: "never left of 8 px", start: { left: 90, top: 250 }, want: { left: 8, top: 144 } },
    { name: "the whole box inside the right edge", start: { left: 880, top: 250 }, want: { left: 412, top: 144 } },
    { name: "under the selection near the right edge", start: { left: 500, top: 250 }, want: { left: 400, top: 144 } },
  ])("$name", ({ start, want }) => {
    expect(inlineBoxPosition(start, area)).toEqual(want);
  });

  it.each([
    { name: "a phone-wide area", area: { left: 0, top: 0, width: 390 }, want: { left: 8, top: 244 } },
    { name: "an area narrower than the box", area: { left: 0, top: 0, width: 300 }, want: { left: 8, top: 244 } },
  ])("$name keeps the box 8 px in", ({ area, want }) => {
    expect(inlineBoxPosition({ left: 300, top: 300 }, area)).toEqual(want);
  });

  it.each([
    { width: 1000, want: 380 },
    { width: 396, want: 380 },
    { width: 300, want: 284 },
  ])("width in a $width px area", ({ width, want }) => {
    expect(inlineBoxWidth(width)).toBe(want);
  });
});
