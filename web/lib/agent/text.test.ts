import { afterEach, describe, expect, it } from "vitest";
import { fileToBase64, textToBase64, truncateJobResult, truncateMiddle } from "./text.ts";
import { locale } from "../i18n/index.ts";

afterEach(() => {
  locale.value = "ru";
});

function markerCount(text: string): number {
  return Number(/…\[пропущено (\d+) символ(?:а|ов)?\]…/.exec(text)?.[1]);
}

describe("truncateMiddle", () => {
  it.each([
    { length: 60000, max: 50000, head: 30000, tail: 19940 },
    { length: 20001, max: 20000, head: 12000, tail: 7940 },
    { length: 9000, max: 8000, head: 4800, tail: 3140 },
    { length: 4001, max: 4000, head: 2400, tail: 1540 },
    { length: 5000, max: 1500, head: 900, tail: 540 },
  ])("$length units with max $max keep $head + $tail", ({ length, max, head, tail }) => {
    // Distinct halves show that the kept pieces come from the right ends.
    const text = "a".repeat(length - tail) + "z".repeat(tail);
    const out = truncateMiddle(text, max);
    expect(out.startsWith("a".repeat(head) + "\n…[пропущено ")).toBe(true);
    expect(out.endsWith("]…\n" + "z".repeat(tail))).toBe(true);
    expect(markerCount(out)).toBe(length - head - tail);
    // Nothing but the marker stands between the kept pieces.
    expect(out.slice(head, out.length - tail)).toMatch(/^\n…\[пропущено \d+ символ(?:а|ов)?\]…\n$/);
  });

  it.each([
    { lang: "ru", length: 4001, marker: "…[пропущено 61 символ]…" },
    { lang: "ru", length: 4002, marker: "…[пропущено 62 символа]…" },
    { lang: "en", length: 4001, marker: "…[61 characters skipped]…" },
    { lang: "en", length: 26001, marker: "…[22061 characters skipped]…" },
  ] as const)("names the skipped count in $lang with its word agreeing: $marker", ({ lang, length, marker }) => {
    locale.value = lang;
    expect(truncateMiddle("q".repeat(length), 4000)).toContain("\n" + marker + "\n");
  });

  it.each([
    { text: "x".repeat(1500), max: 1500 },
    { text: "", max: 10 },
    { text: undefined, max: 10 },
    { text: null, max: 10 },
  ])("leaves $text.length units with max $max as it is", ({ text, max }) => {
    expect(truncateMiddle(text, max)).toBe(text);
  });

  it("counts UTF-16 units, so astral characters count twice", () => {
    const text = "😀".repeat(1000); // 2000 units
    expect(truncateMiddle(text, 2000)).toBe(text);
    expect(markerCount(truncateMiddle(text + "a", 2000))).toBe(2001 - 1200 - 740);
  });
});

describe("truncateJobResult", () => {
  it("cuts each text to its own limit and leaves absent fields absent", () => {
    const long = "x".repeat(3000);
    const cut = truncateJobResult({ ok: false, stdout: long, stderr: long, error: long, exit_code: 1 }, 2000, 1000);
    expect(markerCount(cut.stdout!)).toBe(3000 - 1200 - 740);
    expect(markerCount(cut.stderr!)).toBe(3000 - 600 - 340);
    expect(markerCount(cut.error!)).toBe(3000 - 900 - 540);
    expect(cut.exit_code).toBe(1);
    expect(Object.keys(truncateJobResult({ ok: true }, 10, 10))).toEqual(["ok"]);
  });
});

describe("base64", () => {
  it.each([
    { text: "", expected: "" },
    { text: "hello", expected: "aGVsbG8=" },
    { text: "привет", expected: Buffer.from("привет", "utf8").toString("base64") },
    { text: "😀", expected: "8J+YgA==" },
  ])("textToBase64($text)", ({ text, expected }) => {
    expect(textToBase64(text)).toBe(expected);
  });

  it("encodes texts larger than one conversion slice without loss", () => {
    // 3 bytes per character: slice borders fall inside characters.
    const text = "ж€".repeat(40000) + "end";
    expect(textToBase64(text)).toBe(Buffer.from(text, "utf8").toString("base64"));
  });

  it("fileToBase64 gives the bytes of the file", async () => {
    const bytes = new Uint8Array([0, 1, 2, 250, 255, 10]);
    expect(await fileToBase64(new Blob([bytes]))).toBe(Buffer.from(bytes).toString("base64"));
  });
});
