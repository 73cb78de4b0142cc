/**
 * The palette names each entry's icon; this table turns the names into the drawn icons. An
 * unknown name gets the generic command icon rather than nothing, so a new entry never leaves a
 * hole in the icon column.
 */
import type { ComponentType } from "preact";
import { Bot, ChartColumn, ChartGantt, CircleHelp, Command, FileCode, FilePlus, FileSearch, Focus, FolderPlus, Gift, History, Pencil, Plus, Search, Terminal, Trash2, TreeDeciduous, WandSparkles } from "lucide-preact";

type Icon = ComponentType<{ size?: number; "aria-hidden"?: boolean }>;

const ICONS: Readonly<Record<string, Icon>> = {
  plus: Plus,
  "file-code": FileCode,
  terminal: Terminal,
  wand: WandSparkles,
  bot: Bot,
  "chart-gantt": ChartGantt,
  tree: TreeDeciduous,
  focus: Focus,
  gift: Gift,
  "circle-help": CircleHelp,
  "chart-column": ChartColumn,
  history: History,
  "file-search": FileSearch,
  search: Search,
  "file-plus": FilePlus,
  "folder-plus": FolderPlus,
  pencil: Pencil,
  trash: Trash2,
};

export function PaletteIcon(props: { name: string }) {
  const Drawn = Object.hasOwn(ICONS, props.name) ? ICONS[props.name]! : Command;
  return <Drawn size={16} aria-hidden />;
}
