/**
 * The palette's pure parts: which entries a query shows and how the highlight moves. Kept apart
 * from the dialog so the rules are tested without a page.
 */

/** The query as the palette compares it: trimmed, lower case, one leading "/" dropped ("/Term" → "term"). */
export function paletteQuery(input: string): string {
  const query = input.trim().toLowerCase();
  return query.startsWith("/") ? query.slice(1) : query;
}

/** Lower case with "ё" read as "е", since people type either and the texts use both. */
function folded(text: string): string {
  return text.toLowerCase().replaceAll("ё", "е");
}

/**
 * The entries a typed text shows, in the catalogue's order: all for an empty query, else those
 * whose searchable text holds every word of the query (so "новый проект" and "проект новый"
 * both find the new project). `textOf` gives an entry's searchable text: its id, its labels and
 * words in both languages, its slash command.
 */
export function matchingEntries<T>(entries: readonly T[], input: string, textOf: (entry: T) => string): T[] {
  const words = folded(paletteQuery(input)).split(/\s+/).filter((word) => word !== "");
  if (words.length === 0) return [...entries];
  return entries.filter((entry) => {
    const text = folded(textOf(entry));
    return words.every((word) => text.includes(word));
  });
}

/** The highlight after an arrow key: one step, never past the first or the last row. */
export function moveHighlight(current: number, step: 1 | -1, rows: number): number {
  if (rows <= 0) return 0;
  return Math.min(rows - 1, Math.max(0, current + step));
}
