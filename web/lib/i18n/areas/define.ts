/**
 * One area's texts in both languages, kept side by side so that a feature folder owns its words.
 * The English table must have exactly the Russian keys; the dictionary parity test checks the
 * placeholders as for every other text.
 */
export function defineTexts<const R extends Record<string, string>>(
  texts: { ru: R; en: { [K in keyof R]: string } },
): { ru: R; en: { [K in keyof R]: string } } {
  return texts;
}
