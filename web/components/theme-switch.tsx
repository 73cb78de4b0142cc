/**
 * The header's light/dark switch. It shows the look in effect now (the operating system's when
 * the theme is "system") and pressing it picks the other look explicitly.
 */
import { Moon, Sun } from "lucide-preact";
import { isDark, setTheme } from "../lib/theme.ts";
import { t } from "../lib/i18n/index.ts";

export function ThemeSwitch() {
  const dark = isDark.value;
  return (
    <button
      type="button"
      role="switch"
      class="theme-switch"
      aria-checked={dark}
      aria-label={t("themeToggle")}
      title={t("themeToggle")}
      onClick={() => setTheme(dark ? "light" : "dark")}
    >
      {dark ? <Sun size={18} aria-hidden="true" /> : <Moon size={18} aria-hidden="true" />}
    </button>
  );
}
