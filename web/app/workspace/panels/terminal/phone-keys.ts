/**
 * The key row a phone's on-screen keyboard lacks: Ctrl, Tab, Esc and the arrows, as the bytes a
 * terminal sends for them. Ctrl is a latch: pressed once, it applies to the next key, whether
 * that key comes from the row or from the on-screen keyboard. Pure, so every sequence is tested
 * without a widget.
 */

/** The keys of the row after Ctrl, in the order they are shown. */
export const ROW_KEYS = ["Tab", "Esc", "Left", "Up", "Down", "Right"] as const;
export type RowKey = (typeof ROW_KEYS)[number];

const ARROW_LETTER: Readonly<Record<"Up" | "Down" | "Right" | "Left", string>> = { Up: "A", Down: "B", Right: "C", Left: "D" };

/**
 * The bytes of a row key as text. An arrow with Ctrl is the xterm modifier form (ESC [ 1 ; 5 A),
 * which shells read as a word jump; Ctrl does not change Tab or Esc, as on a real keyboard.
 */
export function rowKeySequence(key: RowKey, ctrl: boolean): string {
  switch (key) {
    case "Tab":
      return "\t";
    case "Esc":
      return "\x1b";
    default:
      return ctrl ? `\x1b[1;5${ARROW_LETTER[key]}` : `\x1b[${ARROW_LETTER[key]}`;
  }
}

/**
 * What a latched Ctrl makes of the next typed text: a letter or one of @ [ \ ] ^ _ ? becomes its
 * control character (Ctrl+C is 0x03, Ctrl+? is DEL); anything else, and text longer than one
 * character (a paste or a word the keyboard completed), goes through unchanged.
 */
export function withCtrl(text: string): string {
  if (text.length !== 1) return text;
  if (text === "?") return "\x7f";
  const code = text.toUpperCase().charCodeAt(0);
  if (code >= 0x40 && code <= 0x5f) return String.fromCharCode(code & 0x1f);
  return text;
}
