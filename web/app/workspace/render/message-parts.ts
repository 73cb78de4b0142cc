/**
 * What the list derives from one chat message before drawing it: the shown text, the option
 * buttons, and whether the text is a tool card. Pure, so the rules are tested without a DOM.
 */
import type { ChatMessage } from "../chat/types.ts";

/** A compact card kind, recognised by the symbol the agent puts in front of its text. */
export interface ToolKind {
  icon: string;
  label: string;
  /** Theme colour name, used as `var(--<color>)`. */
  color: string;
  openAtFirst: boolean;
}

const TOOL_KINDS: ReadonlyArray<readonly [string, ToolKind]> = [
  ["\u2328", { icon: "$", label: "bash", color: "accent-cyan", openAtFirst: false }],
  ["\u{1F4DD}", { icon: "\u270E", label: "write", color: "accent-purple", openAtFirst: true }],
  ["\u{1F4CB}", { icon: "\u2630", label: "plan", color: "accent-blue", openAtFirst: true }],
];

const OPTION_MARKER = /\[OPTION:([^\]]*)\]/g;

/** The text without option markers, and the markers' non-empty inner texts. */
export function splitOptions(text: string): { text: string; options: string[] } {
  const options: string[] = [];
  const stripped = text.replace(OPTION_MARKER, (_whole, inner: string) => {
    const option = inner.trim();
    if (option) options.push(option);
    return "";
  });
  return { text: stripped.trim(), options };
}

export interface MessageParts {
  text: string;
  options: string[];
  /** Only for assistant messages without options and without a pending decision. */
  tool: { kind: ToolKind; head: string; body: string } | null;
}

/** The leading symbol's kind with the rest of the text, or null. */
export function detectToolKind(text: string): { kind: ToolKind; rest: string } | null {
  for (const [symbol, kind] of TOOL_KINDS) {
    if (text.startsWith(symbol)) {
      // The emoji variation selector and blanks may follow the symbol.
      const rest = text.slice(symbol.length).replace(/^\uFE0F?[ \t]*/, "");
      return { kind, rest };
    }
  }
  return null;
}

export function messageParts(message: ChatMessage): MessageParts {
  const raw = typeof message.content === "string" ? message.content : "";
  if (message.role !== "assistant") return { text: raw, options: [], tool: null };
  const split = splitOptions(raw);
  const options = message.options && message.options.length > 0 ? [...message.options] : split.options;
  let tool: MessageParts["tool"] = null;
  if (options.length === 0 && !message.confirmCmd) {
    const found = detectToolKind(split.text);
    if (found) {
      const lineEnd = found.rest.indexOf("\n");
      const first = lineEnd < 0 ? found.rest : found.rest.slice(0, lineEnd);
      const body = lineEnd < 0 ? "" : found.rest.slice(lineEnd + 1);
      tool = { kind: found.kind, head: first.replaceAll("**", "").trim(), body: body.trim() };
    }
  }
  return { text: split.text, options, tool };
}
