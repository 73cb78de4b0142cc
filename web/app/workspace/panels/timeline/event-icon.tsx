/** The icon of a timeline row by its event kind; kinds the table does not know get a dot. */
import type { ComponentType } from "preact";
import { Bot, Brain, CircleAlert, CircleCheck, CircleX, ClipboardList, Command, Dot, FileText, MessageSquare, Monitor, Pause, Play } from "lucide-preact";

type Icon = ComponentType<{ size?: number; "aria-hidden"?: boolean }>;

const ICONS: Readonly<Record<string, Icon>> = {
  task_started: Play,
  agent_called: Bot,
  command_executed: Command,
  command_result: Monitor,
  model_routed: Brain,
  task_completed: CircleCheck,
  task_done: CircleCheck,
  task_paused_limit: Pause,
  approval_requested: CircleAlert,
  task_failed: CircleX,
  plan_ready: ClipboardList,
  step_summary: MessageSquare,
  task_report: FileText,
};

/** The tone a kind's icon takes: success and failure stand out, the rest stay quiet. */
export function eventTone(kind: string): "ok" | "err" | "warn" | "plain" {
  if (kind === "task_completed" || kind === "task_done") return "ok";
  if (kind === "task_failed") return "err";
  if (kind === "approval_requested" || kind === "task_paused_limit") return "warn";
  return "plain";
}

export function EventIcon(props: { kind: string }) {
  const Drawn = Object.hasOwn(ICONS, props.kind) ? ICONS[props.kind]! : Dot;
  return <Drawn size={16} aria-hidden />;
}
