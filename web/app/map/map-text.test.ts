import { afterEach, describe, expect, it } from "vitest";
import { placeTip, safeFileName, shareText, tipSize } from "./map-text.ts";
import { indicatorTop } from "./side-panel.tsx";
import { snapshotOf } from "./layout.testing.ts";
import { locale, t } from "../../lib/i18n/index.ts";

afterEach(() => {
  locale.value = "ru";
});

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
    [undefined, "—"], [-1, "—"], [0, "0 Б"], [1023, "1023 Б"], [1536, "1,5 КБ"], [5 * 1048576, "5,0 МБ"],
  ])("tooltip size of %j is %j", (size, text) => {
    expect(tipSize(size)?.replace(/\u00a0/g, " ")).toBe(text);
  });

  it("places the tooltip right and below, flipped near the right and bottom edges", () => {
    const area = { width: 800, height: 600 };
    expect(placeTip(100, 100, area)).toEqual({ left: 114, top: 114, width: 224, above: false });
    expect(placeTip(700, 500, area)).toEqual({ left: 700 - 14 - 224, top: 486, width: 224, above: true });
    expect(placeTip(10, 10, { width: 300, height: 600 }).width).toBe(180);
  });

  it.each([
    { lang: "en", files: 12, dirs: 1, growth: "1 commit · 4 done", branch: "Branch: — · abcdef0", counts: "12 files · 1 folder" },
    { lang: "ru", files: 1, dirs: 3, growth: "1 коммит · готово: 4", branch: "Ветка: — · abcdef0", counts: "1 файл · 3 папки" },
    { lang: "ru", files: 25, dirs: 5, growth: "1 коммит · готово: 4", branch: "Ветка: — · abcdef0", counts: "25 файлов · 5 папок" },
  ] as const)("writes the five share lines in $lang with counts that agree ($counts)", ({ lang, files, dirs, growth, branch, counts }) => {
    locale.value = lang;
    const snapshot = snapshotOf({}, { project: "Tea", branch: "", commit: "abcdef0123", events: [{ sha: "a", message: "m", date: "" }], stats: { files, dirs, truncated: false } });
    const lines = shareText(snapshot, "Tea", 4, "https://quorix.example", t).replace(/\u00a0/g, " ").split("\n");
    expect(lines).toEqual(["🌳 QUORIX Tree — Tea", "🌱 " + growth, branch, counts, "https://quorix.example"]);
  });

  it("moves the scroll indicator over the rail's free length", () => {
    expect(indicatorTop(0, 300, 300)).toBe(0);
    expect(indicatorTop(100, 300, 200)).toBe(156);
    expect(indicatorTop(50, 300, 200)).toBe(78);
    expect(indicatorTop(0, 10, 30)).toBe(0);
  });
});
