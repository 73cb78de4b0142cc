/** The icon and tone of a timeline phase by its kind. */
import type { ComponentType } from "preact";
import { Ban, Brain, CircleCheck, CircleX, ClipboardList, FilePen, FileText, MessageSquare, Pause, Play, SquareTerminal } from "lucide-preact";
import type { PhaseKind } from "./timeline-phases.ts";

type Icon = ComponentType<{ size?: number; "aria-hidden"?: boolean }>;

const ICONS: Readonly<Record<PhaseKind, Icon>> = {
  start: Play,
  planning: ClipboardList,
  thinking: Brain,
  editing: FilePen,
  running: SquareTerminal,
  report: FileText,
  paused: Pause,
  resumed: Play,
  message: MessageSquare,
  done: CircleCheck,
  failed: CircleX,
  cancelled: Ban,
};

/** The tone a phase's icon takes: how the task ended stands out, the work itself stays quiet. */
export function phaseTone(kind: PhaseKind): "ok" | "err" | "warn" | "plain" {
  if (kind === "done") return "ok";
  if (kind === "failed") return "err";
  if (kind === "paused") return "warn";
  return "plain";
}

export function PhaseIcon(props: { kind: PhaseKind }) {
  const Drawn = ICONS[props.kind];
  return <Drawn size={16} aria-hidden />;
}
