/**
 * Number, money, size and duration formats shared by the screens. Everything that depends on
 * the language reads the current locale, so a language switch re-formats on the next draw.
 */
import { intlLocale, locale, t } from "./i18n/index.ts";

const formats = new Map<string, Intl.NumberFormat>();

/**
 * One formatter per language and options, made on first use: making a formatter costs far more
 * than formatting with it, and a long chat formats a count in every message it draws.
 */
function numberFormat(options: Intl.NumberFormatOptions = {}): Intl.NumberFormat {
  const language = intlLocale();
  const key = language + JSON.stringify(options);
  let format = formats.get(key);
  if (!format) formats.set(key, (format = new Intl.NumberFormat(language, options)));
  return format;
}

/** A number with the digit grouping of the interface language ("ru-RU" or "en-US"). */
export function formatNumber(value: number): string {
  return numberFormat().format(value);
}

/** Money that arrives in minor units (kopecks): two decimals in the interface language and " ₽". */
export function formatMoneyMinor(minor: number): string {
  const roubles = (Number.isFinite(minor) ? minor : 0) / 100;
  const text = numberFormat({ minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(roubles);
  return text + " ₽";
}

/**
 * Elapsed time, at least one second: "42 s" or "3 m 5 s" in English, "42 с" or "3 м 5 с" in
 * Russian.
 */
export function formatDuration(ms: number): string {
  const total = Math.max(1, Math.round((Number.isFinite(ms) ? ms : 0) / 1000));
  const minutes = Math.floor(total / 60);
  const seconds = total % 60;
  if (minutes === 0) return t("unitSeconds", { n: seconds });
  return t("unitMinutesSeconds", { minutes, seconds });
}

/** A decimal with exactly one fraction digit, written with the interface language's separator. */
function oneDecimal(value: number): string {
  return numberFormat({ minimumFractionDigits: 1, maximumFractionDigits: 1, useGrouping: false }).format(value);
}

/**
 * A size inside the fixed texts the chat writes for the agents, which read the same whatever the
 * interface language: "5 B", "1.5 KB", "2.0 MB".
 */
export function formatSizeForAgents(bytes: number): string {
  if (bytes < 1024) return bytes + " B";
  if (bytes < 1048576) return (bytes / 1024).toFixed(1) + " KB";
  return (bytes / 1048576).toFixed(1) + " MB";
}

/** A byte count in the interface language: "N Б", "N,N КБ", "N,N МБ" or "N B", "N.N KB", "N.N MB". */
export function formatSize(bytes: number): string {
  if (bytes < 1024) return bytes + "\u00a0" + t("unitBytes");
  if (bytes < 1048576) return oneDecimal(bytes / 1024) + "\u00a0" + t("unitKilobytes");
  return oneDecimal(bytes / 1048576) + "\u00a0" + t("unitMegabytes");
}

/**
 * Token counts in the chat's meta line: "0", "950", "1.5K", "2M" (a trailing ".0" is dropped);
 * Russian writes the decimal comma ("1,5K").
 */
export function formatTokenCount(tokens: number | null | undefined): string {
  if (!tokens) return "0";
  const short = (value: number, unit: string) =>
    numberFormat({ maximumFractionDigits: 1, useGrouping: false }).format(Math.round(value * 10) / 10) + unit;
  if (tokens >= 1000000) return short(tokens / 1000000, "M");
  if (tokens >= 1000) return short(tokens / 1000, "K");
  return String(tokens);
}

/** A reply's cost from minor units: whole roubles from 10 ₽ up, else two decimals in the interface language. */
export function formatCostMinor(minor: number): string {
  const roubles = minor / 100;
  const digits = roubles >= 10 ? 0 : 2;
  return numberFormat({ minimumFractionDigits: digits, maximumFractionDigits: digits, useGrouping: false }).format(roubles) + " ₽";
}

/** Whole roubles in the interface language's grouping, with a no-break space before "₽": "1 000 ₽". */
export function formatRoubles(roubles: number): string {
  return formatNumber(Number.isFinite(roubles) ? roubles : 0) + "\u00a0₽";
}

/**
 * A moment as the interface language writes it ("13.12.2026, 15:00" or "12/13/2026, 3:00 PM");
 * an unreadable value gives "—", never "Invalid Date".
 */
export function formatDateTime(value: string | number | Date | null | undefined): string {
  if (value === null || value === undefined || value === "") return "—";
  const date = value instanceof Date ? value : new Date(value);
  if (Number.isNaN(date.getTime())) return "—";
  return new Intl.DateTimeFormat(intlLocale(), { dateStyle: "short", timeStyle: "short" }).format(date);
}

/** A date without the time, as the interface language writes it ("13.12.2026" or "12/13/2026"). */
export function formatDate(value: string | number | Date | null | undefined): string {
  if (value === null || value === undefined || value === "") return "—";
  const date = value instanceof Date ? value : new Date(value);
  if (Number.isNaN(date.getTime())) return "—";
  return new Intl.DateTimeFormat(intlLocale(), { dateStyle: "short" }).format(date);
}

/** A time of day without the date, as the interface language writes it ("14:02" or "2:02 PM"); "—" when unreadable. */
export function formatTime(value: string | number | Date | null | undefined): string {
  if (value === null || value === undefined || value === "") return "—";
  const date = value instanceof Date ? value : new Date(value);
  if (Number.isNaN(date.getTime())) return "—";
  return new Intl.DateTimeFormat(intlLocale(), { timeStyle: "short" }).format(date);
}

/**
 * The word form that goes with a count. `forms` holds the forms separated by "|": three in
 * Russian (one, few, many: "агент|агента|агентов"), two in English (one, other: "agent|agents").
 * Fractions take the "few" form in Russian ("2,5 агента") and the plural in English.
 */
export function pluralForm(count: number, forms: string): string {
  const list = forms.split("|");
  const category = new Intl.PluralRules(intlLocale()).select(count);
  const at = locale.value === "en" ? (category === "one" ? 0 : 1) : category === "one" ? 0 : category === "few" || category === "other" ? 1 : 2;
  return list[Math.min(at, list.length - 1)] ?? "";
}

/** A count with its word in the interface language: "5 агентов", "1 агент", "2 агента", "101 agents". */
export function formatCount(count: number, forms: string): string {
  return formatNumber(count) + "\u00a0" + pluralForm(count, forms);
}
