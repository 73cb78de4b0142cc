/**
 * Chat notices and tool lines begin with a status symbol. Several of them exist only as colour
 * emoji, which many desktops cannot draw, so the known ones are shown as icons; the text itself is
 * unchanged for copying and storage.
 */
import type { ComponentType } from "preact";
import {
  CircleCheck,
  CircleHelp,
  CircleX,
  Hourglass,
  Lightbulb,
  Monitor,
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
];

/** The icon for a leading status symbol and the text after it, or null when there is none. */
export function leadingStatus(text: string): { Icon: IconComponent; color: string; rest: string } | null {
  for (const [symbol, Icon, color] of SYMBOLS) {
    if (text.startsWith(symbol)) return { Icon, color, rest: text.slice(symbol.length).replace(/^\uFE0F?[ \t]?/, "") };
  }
  return null;
}

/** Plain text whose leading status symbol, when known, is drawn as an icon. */
export function StatusText({ text }: { text: string }) {
  const status = leadingStatus(text);
  if (!status) return <>{text}</>;
  const { Icon, color, rest } = status;
  return (
    <>
      <span class="rd-status-icon">
        <Icon size={14} aria-hidden="true" style={{ color }} />
      </span>
      {rest}
    </>
  );
}

/** A tool line's icon: a known status symbol as an icon, anything else as the text it is. */
export function ToolIcon({ icon }: { icon: string }) {
  const status = leadingStatus(icon);
  if (!status || status.rest !== "") return <>{icon}</>;
  return <status.Icon size={13} aria-hidden="true" style={{ color: "currentColor" }} />;
}
