import { afterEach, describe, expect, it } from "vitest";
import { en, enAreas } from "./en.ts";
import { ru, ruAreas, type DictKey } from "./ru.ts";
import { fill, placeholdersOf } from "./fill.ts";
import { locale, t } from "./locale.ts";

const ALLOWED_PLACEHOLDERS = new Set([
  "n", "cmd", "name", "date", "files", "why", "pct", "title", "error", "reason",
  "plan", "agent", "code", "what", "dir", "commits", "done", "p", "c", "times", "minutes", "seconds", "time", "size",
]);

afterEach(() => {
  locale.value = "ru";
});

describe("dictionary tables", () => {
  it("hold exactly the same keys in both languages", () => {
    expect(Object.keys(en).sort()).toEqual(Object.keys(ru).sort());
  });

  it.each([
    ["ru", ruAreas],
    ["en", enAreas],
  ] as const)("%s: no area redefines a key of another", (_name, areas) => {
    const seen = new Map<string, number>();
    const twice: string[] = [];
    areas.forEach((area, index) => {
      for (const key of Object.keys(area)) {
        if (seen.has(key)) twice.push(key + " (areas " + seen.get(key) + " and " + index + ")");
        seen.set(key, index);
      }
    });
    expect(twice).toEqual([]);
  });

  it.each([
    ["ru", ru],
    ["en", en],
  ] as const)("%s: no text is empty or only blanks", (_name, table) => {
    const empty = Object.entries(table).filter(([, text]) => text.trim() === "");
    expect(empty).toEqual([]);
  });

  it.each([
    ["ru", ru],
    ["en", en],
  ] as const)("%s: placeholders are known names, none twice in one text", (_name, table) => {
    const faults: string[] = [];
    for (const [key, text] of Object.entries(table)) {
      const names = placeholdersOf(text);
      if (new Set(names).size !== names.length) faults.push(key + ": repeated placeholder");
      for (const name of names) if (!ALLOWED_PLACEHOLDERS.has(name)) faults.push(key + ": unknown {" + name + "}");
      // A brace that is not a well-formed placeholder would show up on screen.
      if ((text.match(/[{}]/g) ?? []).length !== names.length * 2) faults.push(key + ": stray brace");
    }
    expect(faults).toEqual([]);
  });

  it("holds the same placeholders per key in both languages, except the Russian plural of limitsXMore", () => {
    const differing = (Object.keys(ru) as DictKey[]).filter(
      (key) => placeholdersOf(ru[key]).sort().join() !== placeholdersOf(en[key]).sort().join(),
    );
    expect(differing).toEqual(["limitsXMore"]);
    expect(placeholdersOf(ru.limitsXMore).sort()).toEqual(["n", "times"]);
    expect(placeholdersOf(en.limitsXMore)).toEqual(["n"]);
  });
});

describe("t and fill", () => {
  it("looks up the current language with no fallback to the other one", () => {
    expect(t("updTitle")).toBe("Доступно обновление");
    locale.value = "en";
    expect(t("updTitle")).toBe("Update available");
    expect(t("noSuchKey" as DictKey)).toBe("");
    // Inherited object members are not dictionary entries.
    expect(t("constructor" as DictKey)).toBe("");
  });

  it.each([
    { case: "Russian limitsXMore fills both", lang: "ru", values: { n: 3, times: "раза" }, want: "В 3 раза больше лимитов, чем в Старте" },
    { case: "English limitsXMore fills only n", lang: "en", values: { n: 3, times: "" }, want: "3x more limits than Start" },
  ] as const)("$case", ({ lang, values, want }) => {
    locale.value = lang;
    expect(t("limitsXMore", values)).toBe(want);
  });

  it.each<{ case: string; text: string; values: Record<string, string | number>; want: string }>([
    { case: "only the first occurrence is replaced", text: "{n} and {n}", values: { n: 1 }, want: "1 and {n}" },
    { case: "replacement patterns in values stay literal", text: "Task: {title}", values: { title: "a $& b $1" }, want: "Task: a $& b $1" },
    { case: "a placeholder without a value stays visible", text: "{p} and {c}", values: { p: 2 }, want: "2 and {c}" },
  ])("$case", ({ text, values, want }) => {
    expect(fill(text, values)).toBe(want);
  });
});
