/**
 * The chat's own records: what the message list shows and what history storage keeps. These are
 * the interface's types, not wire types; the service's shapes live in `@quorix/protocol`.
 */

/** One compact tool line of a grouped message. `body` is markdown; `color` names a theme colour. */
export interface ToolItem {
  icon: string;
  label: string;
  head: string;
  body?: string;
  color: string;
}

/** One file an approval would write. */
export interface PatchEntry {
  path: string;
  content: string;
  diff: string;
}

/** Who answered and at what cost; `cost_minor` is in minor money units. */
export interface ReplyMeta {
  model?: string;
  name?: string;
  tokens?: number;
  cost_minor?: number;
  fallback_model?: string;
  fallback_name?: string;
}

export type ChatRole = "user" | "assistant" | "system";

/** One entry of the chat list. */
export interface ChatMessage {
  role: ChatRole;
  content: string;
  /** A user message typed while the chat was busy; stays marked. */
  queued?: boolean;
  /** Only on the transient message that shows streamed text; never stored. */
  streaming?: boolean;
  /** A pending decision: a command line awaiting consent, or "approval:" and a server approval id. */
  confirmCmd?: string;
  patch?: PatchEntry[];
  options?: string[];
  toolItems?: ToolItem[];
  reasoning?: string;
  reasoning_tokens?: number;
  meta?: ReplyMeta;
}
