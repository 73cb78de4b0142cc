import { describe, expect, it } from "vitest";
import { placeTip, safeFileName, shareText, tipSize } from "./map-text.ts";
import { indicatorTop } from "./side-panel.tsx";
import { snapshotOf } from "./layout.testing.ts";
import { en } from "../../lib/i18n/en.ts";

describe("map texts", () => {
  it.each([
    ["Чайная лавка", "_"],
    ["Tea Shop (v2)", "Tea_Shop_v2_"],
    ["ok_name-1", "ok_name-1"],
    ["", "project"],
    [undefined, "project"],
  ])("file name of %j is %j", (name, safe) => {
    expect(safeFileName(name)).toBe(safe);
  });

  it.each([
    [undefined, "—"], [-1, "—"], [0, "0 B"], [1023, "1023 B"], [1536, "1.5 KB"], [5 * 1048576, "5.0 MB"],
  ])("tooltip size of %j is %j", (size, text) => {
    expect(tipSize(size)).toBe(text);
  });

  it("places the tooltip right and below, flipped near the right and bottom edges", () => {
    const area = { width: 800, height: 600 };
    expect(placeTip(100, 100, area)).toEqual({ left: 114, top: 114, width: 224, above: false });
    expect(placeTip(700, 500, area)).toEqual({ left: 700 - 14 - 224, top: 486, width: 224, above: true });
    expect(placeTip(10, 10, { width: 300, height: 600 }).width).toBe(180);
  });

  it("writes the five share lines", () => {
    const snapshot = snapshotOf({}, { project: "Tea", branch: "", commit: "abcdef0123", events: [{ sha: "a", message: "m", date: "" }], stats: { files: 12, dirs: 3, truncated: false } });
    expect(shareText(snapshot, "Tea", 4, "https://quorix.example", (key) => en[key]).split("\n")).toEqual([
      "🌳 QUORIX Tree — Tea",
      "🌱 1 commits · 4 done",
      "Branch: — · abcdef0",
      "12 files · 3 folders",
      "https://quorix.example",
    ]);
  });

  it("moves the scroll indicator over the rail's free length", () => {
    expect(indicatorTop(0, 300, 300)).toBe(0);
    expect(indicatorTop(100, 300, 200)).toBe(156);
    expect(indicatorTop(50, 300, 200)).toBe(78);
    expect(indicatorTop(0, 10, 30)).toBe(0);
  });
});
