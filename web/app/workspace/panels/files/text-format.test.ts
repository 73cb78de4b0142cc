import { describe, expect, it } from "vitest";
import { decodeBytes, detectIndent, joinFormat, splitFormat } from "./text-format.ts";

const bytes = (...values: (number | string)[]) =>
  new Uint8Array(values.flatMap((v) => (typeof v === "string" ? [...new TextEncoder().encode(v)] : [v])));

describe("a file's format survives opening and saving", () => {
  it.each([
    ["LF with a final newline", "a\nb\n", "\n", false],
    ["CR LF", "a\r\nb\r\n", "\r\n", false],
    ["CR LF without a final newline", "a\r\nb", "\r\n", false],
    ["a byte-order mark", "\ufeffx\r\ny", "\r\n", true],
    ["no line end at all", "one line", "\n", false],
    ["empty", "", "\n", false],
  ])("%s", (_what, raw, eol, bom) => {
    const { text, format } = splitFormat(raw);
    expect(text).not.toMatch(/\r|\ufeff/);
    expect(format).toEqual({ eol, bom });
    expect(joinFormat(text, format)).toBe(raw);
    // An edit keeps the format for the new lines as well.
    expect(joinFormat(text + "\nnew", format)).toBe(raw + eol + "new");
  });

  it("saves a file of mixed line ends with the end most of its lines had", () => {
    const { text, format } = splitFormat("a\r\nb\r\nc\nd\r\n");
    expect(joinFormat(text, format)).toBe("a\r\nb\r\nc\r\nd\r\n");
  });
});

describe("decodeBytes", () => {
  it.each([
    ["UTF-8 with a mark and CR LF", bytes(0xef, 0xbb, 0xbf, "é\r\n"), { kind: "text", text: "é\n", format: { eol: "\r\n", bom: true } }],
    ["a NUL near the start", bytes("PNG", 0, 1), { kind: "binary" }],
    ["Latin-1, not UTF-8", bytes("caf", 0xe9), { kind: "binary" }],
  ])("%s", (_what, input, expected) => {
    expect(decodeBytes(input)).toEqual(expected);
  });
});

describe("detectIndent", () => {
  it.each([
    ["a 4-space Python file", "def f():\n    if x:\n        return 1\n    return 2\n", "    "],
    ["a 2-space file", "a:\n  b:\n    c: 1\n  d: 2\n", "  "],
    ["a tab file", "func f() {\n\tx := 1\n\tif x {\n\t\treturn\n\t}\n}\n", "\t"],
    ["no indentation", "a\nb\n", null],
  ])("%s", (_what, text, expected) => {
    expect(detectIndent(text)).toBe(expected);
  });
});
