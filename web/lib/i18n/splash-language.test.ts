import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { en } from "./en.ts";
import { ru } from "./ru.ts";
import { firstLocale } from "./locale.ts";

// The splash is a static page shown before the interface's code loads; its own small script
// names it in the language the interface will start in.
const page = readFileSync(resolve(__dirname, "../../public/splash.html"), "utf8");
const script = /<script>([\s\S]*?)<\/script>/.exec(page)![1]!;

function splashIn(stored: string | null | Error, languages: string[]) {
  document.documentElement.lang = "ru";
  document.body.innerHTML = '<svg class="art" role="img" aria-label="?"></svg>';
  const storage = { getItem: () => { if (stored instanceof Error) throw stored; return stored; } };
  new Function("localStorage", "navigator", script)(storage, { languages, language: languages[0] });
  return { lang: document.documentElement.lang, label: document.querySelector(".art")!.getAttribute("aria-label") };
}

describe("the splash page's language", () => {
  it.each([
    ["en", ["ru-RU"]],
    ["ru", ["en-US"]],
    [null, ["de-DE", "en-GB"]],
    [null, ["en_US"]],
    [null, ["de"]],
    [null, []],
    ["fr", ["ru"]],
    [new Error("storage blocked"), ["en"]],
  ] as const)("stored %s on a system of %j: the interface's own first language", (stored, languages) => {
    const expected = firstLocale(stored instanceof Error ? null : stored, languages);
    expect(splashIn(stored, [...languages])).toEqual({ lang: expected, label: (expected === "en" ? en : ru).splashLabel });
  });
});
