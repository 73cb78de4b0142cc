/**
 * The shell names each palette entry's icon by its lucide name; this table turns the names into
 * the drawn icons. An unknown name gets the generic command icon rather than nothing, so a new
 * entry never leaves a hole in the icon column.
 */
import type { ComponentType } from "preact";
import { Bot, ChartColumn, CircleHelp, Command, Focus, Plus, Terminal } from "lucide-preact";

type Icon = ComponentType<{ size?: number; "aria-hidden"?: boolean }>;

const ICONS: Readonly<Record<string, Icon>> = {
  plus: Plus,
  terminal: Terminal,
  bot: Bot,
  focus: Focus,
  "circle-help": CircleHelp,
  "chart-column": ChartColumn,
};

export function PaletteIcon(props: { name: string }) {
  const Drawn = ICONS[props.name] ?? Command;
  return <Drawn size={16} aria-hidden />;
}
