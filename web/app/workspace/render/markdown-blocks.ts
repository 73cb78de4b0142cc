/**
 * Splits a markdown text into top-level blocks that parse on their own to exactly what the whole
 * text parses to, so a streamed message re-parses only its growing last block.
 *
 * A block ends at a blank line outside a fence, unless what follows still belongs to it: an
 * indented line (list continuation, indented code) or a list item after a block that holds a list
 * (a loose list). Reference and footnote definitions act across the whole text, so a text that has
 * any is kept as one block.
 */

const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})(.*)$/;
const LIST_MARKER = /^ {0,3}(?:[-+*]|\d{1,9}[.)])(?:[ \t]|$)/;
const DEFINITION = /^ {0,3}\[[^\]\n]*\]:/m;

export function splitBlocks(source: string): string[] {
  if (DEFINITION.test(source)) return [source];
  const blocks: string[] = [];
  let start = 0;
  let lastContentEnd = 0;
  let afterBlank = false;
  let blockHasList = false;
  let fence: { char: string; length: number } | null = null;
  let pos = 0;
  while (pos <= source.length) {
    const newline = source.indexOf("\n", pos);
    const end = newline < 0 ? source.length : newline;
    const line = source.slice(pos, end);
    if (fence) {
      const close = line.match(/^ {0,3}(`+|~+)[ \t]*$/);
      if (close && close[1]![0] === fence.char && close[1]!.length >= fence.length) fence = null;
      lastContentEnd = end;
    } else if (line.trim() === "") {
      afterBlank = true;
    } else {
      const isList = LIST_MARKER.test(line);
      if (afterBlank && lastContentEnd > start) {
        const continues = /^[ \t]/.test(line) || (isList && blockHasList);
        if (!continues) {
          blocks.push(source.slice(start, lastContentEnd));
          start = pos;
          blockHasList = false;
        }
      }
      afterBlank = false;
      if (isList) blockHasList = true;
      const open = line.match(FENCE_OPEN);
      // A backtick fence's info text may not hold a backtick; such a line is inline code.
      if (open && !(open[1]![0] === "`" && open[2]!.includes("`"))) fence = { char: open[1]![0]!, length: open[1]!.length };
      lastContentEnd = end;
    }
    if (newline < 0) break;
    pos = newline + 1;
  }
  const rest = source.slice(start);
  if (rest.trim() !== "" || blocks.length === 0) blocks.push(rest);
  return blocks;
}
