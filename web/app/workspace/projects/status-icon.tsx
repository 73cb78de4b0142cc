/**
 * The mark a chat shows in the sidebar for its task status. Drawn icons rather than emoji: many
 * desktops have no emoji font, and the colour carries the meaning at a glance.
 */
import {
  AlarmClock,
  CircleCheck,
  CircleX,
  Hourglass,
  MessageSquare,
  Pause,
  RefreshCw,
  Square,
} from "lucide-preact";
import type { ComponentType } from "preact";

interface StatusMark {
  Icon: ComponentType<{ size?: number | string; class?: string; color?: string; "aria-hidden"?: boolean }>;
  /** A theme colour variable. */
  color: string;
}

const STATUS_MARKS: Readonly<Record<string, StatusMark>> = {
  done: { Icon: CircleCheck, color: "var(--ok)" },
  failed: { Icon: CircleX, color: "var(--err)" },
  cancelled: { Icon: Square, color: "var(--muted)" },
  running: { Icon: RefreshCw, color: "var(--accent)" },
  queued: { Icon: Hourglass, color: "var(--muted)" },
  scheduled: { Icon: AlarmClock, color: "var(--muted)" },
  paused_user: { Icon: Pause, color: "var(--warn)" },
  paused_limit: { Icon: Pause, color: "var(--warn)" },
};

const OTHER: StatusMark = { Icon: MessageSquare, color: "var(--muted)" };

export function chatStatusMark(status: string | null | undefined): StatusMark {
  return (status ? STATUS_MARKS[status] : undefined) ?? OTHER;
}

export function ChatStatusIcon(props: { status: string | null | undefined }) {
  const { Icon, color } = chatStatusMark(props.status);
  return <Icon size={14} color={color} aria-hidden class="chat-status-icon" />;
}
