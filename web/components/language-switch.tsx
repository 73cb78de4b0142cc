/** The headers' language switch (site and workspace): one button per interface language, the current one pressed. */
import { locale, setLocale, t, type Locale } from "../lib/i18n/index.ts";
import "./language-switch.css";

const LOCALES: readonly Locale[] = ["ru", "en"];

export function LanguageSwitch(props: { class?: string }) {
  const current = locale.value;
  return (
    <div class={"lang-switch " + (props.class ?? "")} role="group" aria-label={t("languageSwitch")}>
      {LOCALES.map((code) => (
        <button
          type="button"
          key={code}
          class={"lang-btn" + (code === current ? " lang-current" : "")}
          aria-pressed={code === current}
          onClick={() => setLocale(code)}
        >
          {code}
        </button>
      ))}
    </div>
  );
}
