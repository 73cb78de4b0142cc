/**
 * The locale service: the active interface language and the dictionary lookup.
 *
 * `locale` is a signal, so every component that calls `t` during rendering redraws when the
 * language changes. A page starts in Russian and reads the stored choice only after its first
 * draw (`loadStoredLocale`), the same on every page. In the desktop app a person who has not
 * chosen yet gets the system's language, so an English system starts in English.
 */
import { effect, signal } from "@preact/signals";
import { readStorage, writeStorage } from "../storage/storage.ts";
import { LOCALE_KEY } from "../storage/keys.ts";
import { isDesktop } from "../desktop.ts";
import { sendPreferenceUpdate } from "../preferences.ts";
import { ru, type DictKey } from "./ru.ts";
import { en } from "./en.ts";
import { fill } from "./fill.ts";

export type Locale = "ru" | "en";

export const DEFAULT_LOCALE: Locale = "ru";

const dictionaries: Record<Locale, Readonly<Record<string, string>>> = { ru, en };

/** The current interface language. */
export const locale = signal<Locale>(DEFAULT_LOCALE);

export function isLocale(value: unknown): value is Locale {
  return value === "ru" || value === "en";
}

/**
 * The text of `key` in the current language, with `values` filled in when given. There is no
 * fallback to the other language: a key missing from the table yields the empty text.
 */
export function t(key: DictKey, values?: Readonly<Record<string, string | number>>): string {
  const table = dictionaries[locale.value];
  const text = Object.prototype.hasOwnProperty.call(table, key) ? table[key]! : "";
  return values ? fill(text, values) : text;
}

/**
 * The language to start in: the person's stored choice when there is one, else the first of the
 * system's languages (such as "en-GB" or "ru") that the interface speaks, else Russian. The
 * system's language is not stored, so a person who never chose follows a later system change.
 */
export function firstLocale(stored: string | null, systemLanguages: readonly string[]): Locale {
  if (isLocale(stored)) return stored;
  for (const tag of systemLanguages) {
    const primary = tag.toLowerCase().split(/[-_]/)[0];
    if (isLocale(primary)) return primary;
  }
  return DEFAULT_LOCALE;
}

/**
 * Applies the stored language; anything but "ru" or "en" (or unreadable storage) keeps Russian,
 * except in the desktop app, where the system's language decides. The website keeps Russian for
 * a visitor who has not chosen, since its pages are prebuilt and indexed in Russian.
 */
export function loadStoredLocale(): void {
  const system = isDesktop() && typeof navigator !== "undefined" ? (navigator.languages ?? [navigator.language ?? ""]) : [];
  locale.value = firstLocale(readStorage(LOCALE_KEY), system);
}

/** Switches the language at once, remembers it and reports it to the service. */
export function setLocale(code: Locale): void {
  if (!isLocale(code)) return;
  locale.value = code;
  writeStorage(LOCALE_KEY, code);
  sendPreferenceUpdate({ locale: code });
}

/**
 * Keeps `<html lang>` on the interface language from now on, so screen readers and hyphenation
 * read English pages by English rules. The served pages say "ru" until the stored choice is read.
 * Returns the stop function.
 */
export function followDocumentLanguage(doc: Document = document): () => void {
  return effect(() => {
    doc.documentElement.lang = locale.value;
  });
}

/** Number, money and date formats follow the interface language. */
export function intlLocale(): "ru-RU" | "en-US" {
  return locale.value === "en" ? "en-US" : "ru-RU";
}
