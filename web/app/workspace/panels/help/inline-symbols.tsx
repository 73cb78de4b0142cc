/**
 * The feature descriptions name buttons by the pictures they carry (🧠, 🔍, 📊, 🌙, ☀️, ☰).
 * Many desktops have no colour emoji font and would draw empty boxes, so each of these is drawn
 * as the same icon the interface uses, with the symbol kept as its accessible name.
 */
import type { ComponentType } from "preact";
import { Brain, ChartColumn, Menu, Moon, Search, Sun } from "lucide-preact";

type Icon = ComponentType<{ size?: number; "aria-hidden"?: boolean }>;

const SYMBOLS: Readonly<Record<string, Icon>> = {
  "🧠": Brain,
  "🔍": Search,
  "📊": ChartColumn,
  "🌙": Moon,
  "☀️": Sun,
  "☀": Sun,
  "☰": Menu,
};

// Longest first, so "☀️" (with its presentation selector) wins over a bare "☀".
const PATTERN = new RegExp(
  "(" +
    Object.keys(SYMBOLS)
      .sort((a, b) => b.length - a.length)
      .join("|") +
    ")",
  "u",
);

/** A text in which the known symbols become icons; everything else stays plain text. */
export function TextWithSymbols(props: { text: string }) {
  const parts = props.text.split(PATTERN);
  return (
    <>
      {parts.map((part, index) => {
        const Drawn = index % 2 === 1 ? SYMBOLS[part] : undefined;
        if (!Drawn) return part;
        return (
          <span key={index} class="help-symbol" role="img" aria-label={part}>
            <Drawn size={13} aria-hidden />
          </span>
        );
      })}
    </>
  );
}
