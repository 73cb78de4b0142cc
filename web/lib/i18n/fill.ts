/**
 * Fills "{name}"-style placeholders of a dictionary text. Only the first occurrence of each
 * placeholder is replaced, which is all a text ever holds; placeholders without a value stay
 * visible so that a missing argument shows up on screen instead of vanishing silently.
 */
export function fill(text: string, values: Readonly<Record<string, string | number>>): string {
  let out = text;
  for (const [name, value] of Object.entries(values)) {
    // A function replacement keeps "$&" and friends in user-provided values literal.
    out = out.replace("{" + name + "}", () => String(value));
  }
  return out;
}

/** The placeholder names a text holds, in order of appearance. */
export function placeholdersOf(text: string): string[] {
  return [...text.matchAll(/\{([a-z]+)\}/g)].map((m) => m[1]!);
}
