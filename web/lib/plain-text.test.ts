import { describe, expect, it } from "vitest";
import { markdownToPlain } from "./plain-text.ts";

describe("markdown as plain text", () => {
  it.each([
    ["## Отчёт по задаче", "Отчёт по задаче"],
    ["### Done ###", "Done"],
    ["Создан `src/app.py` и **тесты**", "Создан src/app.py и тесты"],
    ["``code with ` tick``", "code with ` tick"],
    ["- [x] первый пункт\n- второй", "первый пункт второй"],
    ["1. step one\n2) step two", "step one step two"],
    ["> quoted *text* and _word_", "quoted text and word"],
    ["keep snake_case_name and file_name.py", "keep snake_case_name and file_name.py"],
    ["2 * 3 * 4", "2 * 3 * 4"],
    ["[docs](https://example.com) and ![logo](x.png)", "docs and logo"],
    ["see <https://example.com>", "see https://example.com"],
    ["~~old~~ new", "old new"],
    ["```python\nprint(1)\n```", "print(1)"],
    ["a \\*literal\\* star", "a *literal* star"],
    ["<b>tag</b> stays text", "<b>tag</b> stays text"],
    ["a \u00000\u0000 b `x`", "a 0 b x"],
    ["---", ""],
    ["   ", ""],
  ])("%j reads %j", (markdown, plain) => {
    expect(markdownToPlain(markdown)).toBe(plain);
  });
});
