/**
 * The difference between two texts as the review shows it: found line by line first, then
 * character by character inside each changed run of lines, both times by the editor library's
 * own diff. Given a whole large file at once, the library's character diff gives up early and
 * reports everything between the first and the last change as one replaced block (a 5 000-line
 * file with a hundred one-word edits became a single change of 5 000 lines); with each line
 * standing for one character, the same algorithm sees a short text with a few changes.
 *
 * The last answer is kept, so the two drawings of one pair (inline and side by side) share one
 * computation.
 */
import { Change, diff, type DiffConfig } from "@codemirror/merge";

/**
 * The line pass may look deep, since its texts are only as long as the files have lines; past
 * about two thousand changed lines it settles for the library's rougher match. No time limit:
 * the answer must not depend on how busy the computer is.
 */
const LINE_PASS: DiffConfig = { scanLimit: 4_000 };
/** Inside one changed run the library's own default limits hold. */
const CHARACTER_PASS: DiffConfig = { scanLimit: 500 };

interface Encoded {
  a: string;
  b: string;
  /** Where each line starts, plus the text's length at the end. */
  startsA: number[];
  startsB: number[];
}

/** Positions where each line starts (a line keeps its line break), and the length at the end. */
function lineStarts(text: string): number[] {
  const starts = [0];
  for (let at = text.indexOf("\n"); at >= 0 && at + 1 < text.length; at = text.indexOf("\n", at + 1)) starts.push(at + 1);
  if (text.length > 0) starts.push(text.length);
  return starts;
}

/**
 * Each distinct line becomes one character, skipping the surrogate range so the library never
 * mistakes two of them for one pair; null when the texts have more distinct lines than there are
 * such characters.
 */
function encodeLines(a: string, b: string): Encoded | null {
  const codes = new Map<string, string>();
  let next = 1;
  const encode = (text: string, starts: number[]): string | null => {
    const out: string[] = [];
    for (let i = 0; i + 1 < starts.length; i++) {
      const line = text.slice(starts[i], starts[i + 1]);
      let code = codes.get(line);
      if (code === undefined) {
        if (next === 0xd800) next = 0xe000;
        if (next > 0xffff) return null;
        code = String.fromCharCode(next++);
        codes.set(line, code);
      }
      out.push(code);
    }
    return out.join("");
  };
  const startsA = lineStarts(a);
  const startsB = lineStarts(b);
  const encodedA = encode(a, startsA);
  const encodedB = encodedA === null ? null : encode(b, startsB);
  return encodedA === null || encodedB === null ? null : { a: encodedA, b: encodedB, startsA, startsB };
}

function computeLineFirst(a: string, b: string): Change[] {
  const encoded = encodeLines(a, b);
  if (!encoded) return [...diff(a, b, CHARACTER_PASS)];
  const result: Change[] = [];
  for (const run of diff(encoded.a, encoded.b, LINE_PASS)) {
    const fromA = encoded.startsA[run.fromA]!;
    const toA = encoded.startsA[run.toA]!;
    const fromB = encoded.startsB[run.fromB]!;
    const toB = encoded.startsB[run.toB]!;
    if (fromA === toA || fromB === toB) {
      result.push(new Change(fromA, toA, fromB, toB));
      continue;
    }
    for (const inner of diff(a.slice(fromA, toA), b.slice(fromB, toB), CHARACTER_PASS)) {
      result.push(new Change(inner.fromA + fromA, inner.toA + fromA, inner.fromB + fromB, inner.toB + fromB));
    }
  }
  return result;
}

let last: { a: string; b: string; changes: readonly Change[] } | null = null;

/**
 * The changes turning `a` into `b`, in the form the library's own diff returns (the merge view
 * then shapes them for reading). A fresh array every time: the merge view edits it in place.
 */
export function lineFirstDiff(a: string, b: string): Change[] {
  if (last === null || last.a !== a || last.b !== b) last = { a, b, changes: computeLineFirst(a, b) };
  return [...last.changes];
}

/** The diff settings of every review: the line-first diff above in place of the library's own. */
export const reviewDiffConfig: DiffConfig = { override: lineFirstDiff };
