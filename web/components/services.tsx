/**
 * The theme and locale services around every page. Both start from the defaults (the look and
 * language the page was prebuilt in) and read the stored preferences right after the first
 * draw, so prebuilt markup and the first client draw always agree.
 */
import type { ComponentChildren } from "preact";
import { useEffect } from "preact/hooks";
import { startTheme } from "../lib/theme.ts";
import { followDocumentLanguage, loadStoredLocale } from "../lib/i18n/index.ts";

export function ThemeService(props: { children?: ComponentChildren }) {
  useEffect(() => startTheme(), []);
  return <>{props.children}</>;
}

export function LocaleService(props: { children?: ComponentChildren }) {
  useEffect(() => {
    loadStoredLocale();
    return followDocumentLanguage();
  }, []);
  return <>{props.children}</>;
}
