/**
 * The palette's pure parts: which entries a query shows and how the highlight moves. Kept apart
 * from the dialog so the rules are tested without a page.
 */

/** The query as the palette compares it: trimmed, lower case, one leading "/" dropped ("/Term" → "term"). */
export function paletteQuery(input: string): string {
  const query = input.trim().toLowerCase();
  return query.startsWith("/") ? query.slice(1) : query;
}

/**
 * The entries a typed text shows, in the shell's order: all for an empty query, else those whose
 * id or lower-cased label contains it. `labelOf` gives the label in the interface language.
 */
export function matchingEntries<T extends { id: string }>(entries: readonly T[], input: string, labelOf: (entry: T) => string): T[] {
  const query = paletteQuery(input);
  if (query === "") return [...entries];
  return entries.filter((entry) => entry.id.includes(query) || labelOf(entry).toLowerCase().includes(query));
}

/** The highlight after an arrow key: one step, never past the first or the last row. */
export function moveHighlight(current: number, step: 1 | -1, rows: number): number {
  if (rows <= 0) return 0;
  return Math.min(rows - 1, Math.max(0, current + step));
}
