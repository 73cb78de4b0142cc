/**
 * Chat notices and tool lines begin with a status symbol. Several of them exist only as colour
 * emoji, which many desktops cannot draw, so the known ones are shown as icons. The symbol stays in
 * the text, visually hidden, so that selecting, copying and finding the text still see it whole.
 */
import type { ComponentType } from "preact";
import {
  Brain,
  CircleCheck,
  CircleHelp,
  CircleX,
  Hourglass,
  Lightbulb,
  Monitor,
  Paperclip,
  Pause,
  Rocket,
  Search,
  Square,
  TriangleAlert,
} from "lucide-preact";

type IconComponent = ComponentType<{ size?: number; "aria-hidden"?: "true"; style?: Record<string, string> }>;

const SYMBOLS: ReadonlyArray<readonly [string, IconComponent, string]> = [
  ["\u2705", CircleCheck, "var(--ok)"],
  ["\u274C", CircleX, "var(--err)"],
  ["\u26A0", TriangleAlert, "var(--warn)"],
  ["\u23F9", Square, "var(--muted)"],
  ["\u23F8", Pause, "var(--muted)"],
  ["\u23F3", Hourglass, "var(--muted)"],
  ["\u{1F4BB}", Monitor, "var(--accent-cyan)"],
  ["\u{1F680}", Rocket, "var(--accent-cyan)"],
  ["\u{1F50D}", Search, "var(--accent-blue)"],
  ["\u{1F4A1}", Lightbulb, "var(--warn)"],
  ["\u2753", CircleHelp, "var(--accent-blue)"],
  ["\u{1F4CE}", Paperclip, "var(--muted)"],
];

/**
 * Pictures our own notices name inside a sentence ("index the project with the 🧠 button"): the
 * same icons as the buttons they point at, with the symbol kept as the picture's name.
 */
const INLINE: Readonly<Record<string, IconComponent>> = {
  "\u{1F9E0}": Brain,
  "\u{1F50D}": Search,
  "\u{1F4CE}": Paperclip,
};
const INLINE_PATTERN = new RegExp("(" + Object.keys(INLINE).join("|") + ")\uFE0F?", "u");

/** A text whose known pictures inside it are drawn as icons; all else stays plain text. */
export function InlineSymbols({ text }: { text: string }) {
  if (!INLINE_PATTERN.test(text)) return <>{text}</>;
  const parts = text.split(INLINE_PATTERN);
  return (
    <>
      {parts.map((part, index) => {
        const Icon = index % 2 === 1 ? INLINE[part] : undefined;
        if (!Icon) return part;
        return (
          <span key={index} class="rd-inline-symbol" role="img" aria-label={part}>
            <Icon size={13} aria-hidden="true" />
          </span>
        );
      })}
    </>
  );
}

/** The icon for a leading status symbol and the text after it, or null when there is none. */
export function leadingStatus(text: string): { Icon: IconComponent; color: string; symbol: string; rest: string } | null {
  for (const [symbol, Icon, color] of SYMBOLS) {
    if (text.startsWith(symbol)) {
      const lead = text.slice(0, symbol.length) + (text.slice(symbol.length).match(/^\uFE0F?[ \t]?/)?.[0] ?? "");
      return { Icon, color, symbol: lead, rest: text.slice(lead.length) };
    }
  }
  return null;
}

/** The icon in place of the symbol, with the symbol itself kept in the text but not drawn. */
export function StatusIcon({ status, size }: { status: NonNullable<ReturnType<typeof leadingStatus>>; size: number }) {
  return (
    <span class="rd-status-icon">
      <status.Icon size={size} aria-hidden="true" style={{ color: status.color }} />
      <span class="rd-sr-only">{status.symbol}</span>
    </span>
  );
}

/** Plain text whose leading status symbol, and known pictures inside, are drawn as icons. */
export function StatusText({ text }: { text: string }) {
  const status = leadingStatus(text);
  if (!status) return <InlineSymbols text={text} />;
  return (
    <>
      <StatusIcon status={status} size={14} />
      <InlineSymbols text={status.rest} />
    </>
  );
}

/** A tool line's icon: a known status symbol as an icon, anything else as the text it is. */
export function ToolIcon({ icon }: { icon: string }) {
  const status = leadingStatus(icon);
  if (!status || status.rest !== "") return <>{icon}</>;
  return (
    <>
      <status.Icon size={13} aria-hidden="true" style={{ color: "currentColor" }} />
      <span class="rd-sr-only">{icon}</span>
    </>
  );
}
