/** A theme colour name as a CSS value; names come with messages, so anything else falls back to the ink colour. */
export function themeColor(name: string): string {
  return /^[a-z][a-z0-9-]*$/.test(name) ? `var(--${name}, var(--ink))` : "var(--ink)";
}
