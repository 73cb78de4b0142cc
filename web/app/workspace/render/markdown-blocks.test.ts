import MarkdownIt from "markdown-it";
import footnote from "markdown-it-footnote";
import { describe, expect, it } from "vitest";
import { splitBlocks } from "./markdown-blocks.ts";
import { parseMarkdown } from "./markdown-parser.ts";
import { sampleMarkdown } from "./tests/sample-markdown.ts";

// The chat's own tokens, written out as HTML by markdown-it's renderer (with the footnote rules),
// so two token lists compare as text.
const writer = new MarkdownIt().use(footnote);
const renderHtml = (text: string) => writer.renderer.render(parseMarkdown(text), writer.options, {});

/** What the blocks render to one by one, which must equal rendering the whole text. */
const blockwise = (text: string) => splitBlocks(text).map(renderHtml).join("");

describe("top-level blocks", () => {
  it("render exactly like the whole text at every step of a streamed reply", () => {
    const text = sampleMarkdown(3000);
    const faults: number[] = [];
    for (let end = 1; end <= text.length; end += 7) {
      const prefix = text.slice(0, end);
      if (blockwise(prefix) !== renderHtml(prefix)) faults.push(end);
    }
    expect(faults).toEqual([]);
    // The equality above would hold trivially for one block; the split must really cut.
    expect(splitBlocks(text).length).toBeGreaterThan(30);
    // Some four hundred prefixes, each parsed twice: seconds of work on a busy machine, more than
    // the runner's default limit allows.
  }, 60000);

  it.each([
    { name: "a fence with blank lines, still open", text: "```py\na\n\n\nb" },
    { name: "a tilde fence closed by a longer run", text: "~~~\nx\n\ny\n~~~~~\n\nafter" },
    { name: "a backtick line that is not a fence", text: "``` a`b\n\nnext" },
    { name: "a paragraph then a list, then a loose item", text: "Text\n- a\n\n- b" },
    { name: "an ordered list with a gap", text: "1. a\n\n2. b\n\n10. c" },
    { name: "a list item continued after a blank", text: "- a\n\n  more of a\n\nafter" },
    { name: "a fence inside a list item", text: "- item\n\n  ```\n  code\n\n  more\n  ```\n- next" },
    { name: "a quote then a list", text: "> q\n\n- a\n\n- b" },
  ])("$name", ({ text }) => {
    expect(blockwise(text)).toBe(renderHtml(text));
  });

  it("keeps texts with reference or footnote definitions whole, since they act across blocks", () => {
    for (const text of ["See [docs][d].\n\nMore.\n\n[d]: https://example.com", "Claim[^1].\n\nMore.\n\n[^1]: Source."]) {
      expect(splitBlocks(text)).toEqual([text]);
      expect(blockwise(text)).toBe(renderHtml(text));
    }
  });

  it("keeps finished blocks identical while the last one grows", () => {
    const first = splitBlocks("# A\n\npara one\n\npara tw");
    const second = splitBlocks("# A\n\npara one\n\npara two is longer");
    expect(second.slice(0, -1)).toEqual(first.slice(0, -1));
  });
});
