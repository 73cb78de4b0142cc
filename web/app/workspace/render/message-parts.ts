/**
 * What the list derives from one chat message before drawing it: the shown text, the option
 * buttons, whether the text is a tool card, and a task report's footer. Pure, so the rules are
 * tested without a DOM.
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
  /** A task report's closing line (model and working time), drawn with an icon instead of its emoji; null for none. */
  footer: string | null;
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

/**
 * A report ends with a rule and one line led by a robot emoji, which many desktops cannot draw.
 * The line is taken off the text so that it can be drawn with an icon.
 */
const REPORT_FOOTER = /\n+-{3,}[ \t]*\n\u{1F916}\uFE0F?[ \t]*([^\n]+?)[ \t]*$/u;

export function splitReportFooter(text: string): { text: string; footer: string | null } {
  const found = REPORT_FOOTER.exec(text);
  if (!found) return { text, footer: null };
  return { text: text.slice(0, found.index).trimEnd(), footer: found[1]! };
}

export function messageParts(message: ChatMessage): MessageParts {
  const raw = typeof message.content === "string" ? message.content : "";
  if (message.role !== "assistant") return { text: raw, options: [], tool: null, footer: null };
  const { text: body, footer } = splitReportFooter(raw);
  const split = splitOptions(body);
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
  return { text: split.text, options, tool, footer };
}
