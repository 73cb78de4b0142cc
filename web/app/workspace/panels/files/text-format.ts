/**
 * How a file's text is kept exactly as it was on disk. The code editor works with "\n" line ends
 * only, so a file is split into its text and its format when it opens (its line end, whether it
 * starts with a byte-order mark) and joined again on save: a CR LF file stays CR LF, a marked
 * file stays marked, and the last line keeps or lacks its line end as it did. Bytes that are not
 * text (a NUL near the start, or not UTF-8) never reach the editor, since saving them back as
 * text would destroy the file.
 */

export type LineEnd = "\n" | "\r\n";

export interface TextFormat {
  eol: LineEnd;
  bom: boolean;
}

export type Decoded = { kind: "text"; text: string; format: TextFormat } | { kind: "binary" };

const BOM = "\ufeff";
const BINARY_PROBE = 8192;
const UTF8 = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true });

/**
 * The line end most lines use: a file with mixed ends is saved with the one most of its lines
 * had. A file without any line end takes "\n".
 */
export function dominantLineEnd(raw: string): LineEnd {
  let crlf = 0;
  let lf = 0;
  for (let i = raw.indexOf("\n"); i >= 0; i = raw.indexOf("\n", i + 1)) {
    if (i > 0 && raw.charCodeAt(i - 1) === 13) crlf++;
    else lf++;
  }
  return crlf > lf ? "\r\n" : "\n";
}

/** A file's text as the editor shows it, and the format to save it back in. */
export function splitFormat(raw: string): { text: string; format: TextFormat } {
  const bom = raw.startsWith(BOM);
  const body = bom ? raw.slice(1) : raw;
  return { text: body.replace(/\r\n?/g, "\n"), format: { eol: dominantLineEnd(body), bom } };
}

/** The editor's text in the file's own format. */
export function joinFormat(text: string, format: TextFormat): string {
  const body = format.eol === "\n" ? text : text.replace(/\n/g, format.eol);
  return format.bom ? BOM + body : body;
}

/** Decodes a file's bytes: UTF-8 text, or binary when it holds a NUL early on or is not UTF-8. */
export function decodeBytes(bytes: Uint8Array): Decoded {
  if (bytes.subarray(0, BINARY_PROBE).includes(0)) return { kind: "binary" };
  let raw: string;
  try {
    raw = UTF8.decode(bytes);
  } catch {
    return { kind: "binary" };
  }
  return { kind: "text", ...splitFormat(raw) };
}

/** The text's UTF-8 bytes as standard base64, for the local agent's write. */
export function base64OfText(raw: string): string {
  const bytes = new TextEncoder().encode(raw);
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

/**
 * The indentation a file uses: a tab when most indented lines start with one, else the step
 * between the indents of neighbouring lines that occurs most (2, 4, 8...). Null when the file
 * gives no sign, and the language's own default stays.
 */
export function detectIndent(text: string): string | null {
  let tabs = 0;
  let spaced = 0;
  const steps = new Map<number, number>();
  let previous = 0;
  let lines = 0;
  for (const line of text.split("\n")) {
    if (++lines > 2000) break;
    if (line.trim() === "") continue;
    if (line.startsWith("\t")) {
      tabs++;
      continue;
    }
    const width = line.length - line.trimStart().length;
    if (width > 0) spaced++;
    const step = Math.abs(width - previous);
    if (step > 1 && step <= 8) steps.set(step, (steps.get(step) ?? 0) + 1);
    previous = width;
  }
  if (tabs > spaced && tabs > 0) return "\t";
  let best = 0;
  let count = 0;
  for (const [step, seen] of steps) {
    if (seen > count || (seen === count && step < best)) {
      best = step;
      count = seen;
    }
  }
  return best > 0 ? " ".repeat(best) : null;
}
