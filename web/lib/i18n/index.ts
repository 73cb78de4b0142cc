/** The two-language dictionary and the locale service. */
export { ru, type DictKey } from "./ru.ts";
export { en } from "./en.ts";
export { fill, placeholdersOf } from "./fill.ts";
export {
  DEFAULT_LOCALE,
  followDocumentLanguage,
  intlLocale,
  isLocale,
  loadStoredLocale,
  locale,
  setLocale,
  t,
  type Locale,
} from "./locale.ts";
