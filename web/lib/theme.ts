/**
 * The theme service: colour theme and accent, carried by `data-theme` and `data-accent` on the
 * document's root element, where the style sheet picks the palette up.
 *
 * Stored values are applied as they are, without validation: an unknown theme gives the light
 * look and an unknown accent simply matches no accent rule, so a value written by a newer
 * version of the interface never breaks an older one.
 */
import { signal } from "@preact/signals";
import { readStorage, writeStorage } from "./storage/storage.ts";
import { ACCENT_KEY, THEME_KEY } from "./storage/keys.ts";
import { sendPreferenceUpdate } from "./preferences.ts";

export const DEFAULT_THEME = "dark";
export const DEFAULT_ACCENT = "sky";

export const THEMES = ["dark", "light", "system"] as const;
export const ACCENTS = ["sky", "indigo", "green", "amber", "rose"] as const;

const DARK_SCHEME_QUERY = "(prefers-color-scheme: dark)";

/** The chosen theme: "dark", "light" or "system" (or whatever was stored). */
export const theme = signal<string>(DEFAULT_THEME);
/** The chosen accent name. */
export const accent = signal<string>(DEFAULT_ACCENT);
/**
 * The dark query: whether the look is dark right now. It answers dark until first evaluated,
 * because dark is the default look and the pages are prebuilt in it.
 */
export const isDark = signal<boolean>(true);

function darkSchemeQuery(): MediaQueryList | null {
  try {
    return typeof matchMedia === "function" ? matchMedia(DARK_SCHEME_QUERY) : null;
  } catch {
    return null;
  }
}

/** Whether `themeValue` gives the dark look, given the operating system's preference. */
export function looksDark(themeValue: string, systemPrefersDark: boolean): boolean {
  return themeValue === "dark" || (themeValue === "system" && systemPrefersDark);
}

type ViewTransitionDocument = Document & { startViewTransition?: (update: () => void) => unknown };

/** Sets the root attributes for the current theme and accent, cross-fading when asked and possible. */
function apply(animate: boolean): void {
  const dark = looksDark(theme.value, darkSchemeQuery()?.matches ?? false);
  isDark.value = dark;
  if (typeof document === "undefined") return;
  const root = document.documentElement;
  const update = () => {
    root.setAttribute("data-theme", dark ? "dark" : "light");
    root.setAttribute("data-accent", accent.value);
  };
  const doc = document as ViewTransitionDocument;
  if (animate && typeof doc.startViewTransition === "function") {
    try {
      doc.startViewTransition(update);
      return;
    } catch {
      // A refused transition must not leave the old look in place.
    }
  }
  update();
}

/**
 * Reads the stored theme and accent, applies them, and follows the operating system's colour
 * scheme from then on. Returns the function that stops following it.
 */
export function startTheme(): () => void {
  theme.value = readStorage(THEME_KEY) ?? DEFAULT_THEME;
  accent.value = readStorage(ACCENT_KEY) ?? DEFAULT_ACCENT;
  apply(false);
  const query = darkSchemeQuery();
  if (!query) return () => {};
  const onChange = () => apply(true);
  // Older web views only know the deprecated listener API.
  if (typeof query.addEventListener === "function") {
    query.addEventListener("change", onChange);
    return () => query.removeEventListener("change", onChange);
  }
  query.addListener?.(onChange);
  return () => query.removeListener?.(onChange);
}

export function setTheme(value: string): void {
  theme.value = value;
  writeStorage(THEME_KEY, value);
  apply(true);
  sendPreferenceUpdate({ theme: value, accent: accent.value });
}

export function setAccent(value: string): void {
  accent.value = value;
  writeStorage(ACCENT_KEY, value);
  apply(true);
  sendPreferenceUpdate({ theme: theme.value, accent: value });
}
