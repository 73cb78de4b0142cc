/**
 * Which files quick open offers for what was typed, best first. A name that is the query, or
 * starts with it, comes before a path that only holds the query somewhere, and that before one
 * that only holds its letters in order: "test" finds "tests/test_health.py" well before
 * "api/latest-endpoint-part3.py".
 */

/** Most rows quick open shows. */
export const QUICK_OPEN_ROWS = 60;

/** Whether the characters of `query` occur in `text` in order, scanning `text` once. */
export function isSubsequence(query: string, text: string): boolean {
  let next = 0;
  for (let i = 0; i < text.length && next < query.length; i++) {
    if (text[i] === query[next]) next++;
  }
  return next === query.length;
}

/** How well a lower-cased path matches a lower-cased query: lower is better, null is no match. */
export function matchRank(path: string, query: string): number | null {
  const slash = path.lastIndexOf("/");
  const name = path.slice(slash + 1);
  const dot = name.lastIndexOf(".");
  const stem = dot > 0 ? name.slice(0, dot) : name;
  if (name === query || stem === query) return 0;
  if (name.startsWith(query)) return 1;
  // A word of the name ("health" in "test_health.py") or a whole folder ("tests/").
  if (name.split(/[-_. ]/).some((word) => word.startsWith(query))) return 2;
  if (path.split("/").some((segment) => segment.startsWith(query))) return 3;
  if (name.includes(query)) return 4;
  if (path.includes(query)) return 5;
  if (isSubsequence(query, path)) return 6;
  return null;
}

/**
 * The files shown for `input`: with nothing typed the first 60 in list order; otherwise the best
 * 60 matches, by rank, then shorter paths, then the list's order.
 */
export function quickOpenMatches(paths: readonly string[], input: string): string[] {
  const query = input.trim().toLowerCase();
  if (query === "") return paths.slice(0, QUICK_OPEN_ROWS);
  const ranked: { path: string; rank: number; at: number }[] = [];
  paths.forEach((path, at) => {
    const rank = matchRank(path.toLowerCase(), query);
    if (rank !== null) ranked.push({ path, rank, at });
  });
  ranked.sort((a, b) => a.rank - b.rank || a.path.length - b.path.length || a.at - b.at);
  return ranked.slice(0, QUICK_OPEN_ROWS).map((item) => item.path);
}
