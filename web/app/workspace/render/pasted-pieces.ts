/**
 * A user message split into typed text and pasted blocks. The composer wraps pasted text in a
 * fence of three or more backticks followed by "pasted"; everything else is what the user typed.
 */

export type PastedPiece = { kind: "pasted"; text: string } | { kind: "text"; text: string };

/** A typed piece longer than this is shown collapsed until the user asks for all of it. */
export const LONG_PIECE_LINES = 12;
export const LONG_PIECE_CHARS = 900;
export const COLLAPSED_LINES = 8;

// The closing run must be exactly as long as the opening one: a longer run is text inside.
const PASTED_BLOCK = /(`{3,})pasted\n([\s\S]*?)\n\1(?!`)/g;

export function splitPasted(content: string): PastedPiece[] {
  const pieces: PastedPiece[] = [];
  const pushText = (text: string) => {
    const trimmed = text.trim();
    if (trimmed) pieces.push({ kind: "text", text: trimmed });
  };
  let last = 0;
  for (const match of content.matchAll(PASTED_BLOCK)) {
    pushText(content.slice(last, match.index));
    pieces.push({ kind: "pasted", text: match[2]! });
    last = match.index! + match[0].length;
  }
  pushText(content.slice(last));
  return pieces;
}

export function lineCount(text: string): number {
  return text.split("\n").length;
}

export function isLongPiece(text: string): boolean {
  return lineCount(text) > LONG_PIECE_LINES || text.length > LONG_PIECE_CHARS;
}

/** A long piece's collapsed form: its first lines, cut to the character limit, and " …". */
export function collapsedPiece(text: string): string {
  let head = text.split("\n").slice(0, COLLAPSED_LINES).join("\n");
  if (head.length > LONG_PIECE_CHARS) head = head.slice(0, LONG_PIECE_CHARS);
  return head + " \u2026";
}
