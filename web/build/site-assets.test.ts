import { describe, expect, it } from "vitest";
import { placeholderPdf } from "./site-assets.ts";

describe("placeholder PDF", () => {
  it("has a cross-reference table whose offsets point at each object, and escapes text", () => {
    const pdf = placeholderPdf(["QUORIX", "a (bracketed) \\ line"]).toString("latin1");
    const xrefAt = Number(pdf.match(/startxref\n(\d+)\n%%EOF\n$/)![1]);
    expect(pdf.slice(xrefAt, xrefAt + 4)).toBe("xref");
    const entries = pdf.slice(xrefAt).match(/^(\d{10}) 00000 n $/gm)!;
    expect(entries).toHaveLength(5);
    entries.forEach((entry, index) => {
      const offset = Number(entry.slice(0, 10));
      expect(pdf.slice(offset, offset + `${index + 1} 0 obj`.length)).toBe(`${index + 1} 0 obj`);
    });
    const length = Number(pdf.match(/\/Length (\d+)/)![1]);
    const stream = pdf.match(/stream\n([\s\S]*?)\nendstream/)![1]!;
    expect(Buffer.byteLength(stream, "latin1")).toBe(length);
    expect(stream).toContain("(a \\(bracketed\\) \\\\ line) Tj");
  });
});
