/**
 * The one markdown-it instance of the chat: GitHub's extensions (tables, strikethrough, autolinks,
 * footnotes), raw HTML off so that tags arrive as text, no typographic replacements so code-like
 * text stays as written.
 */
import MarkdownIt from "markdown-it";
import footnote from "markdown-it-footnote";

const parser = new MarkdownIt({ html: false, linkify: true, typographer: false, breaks: false });
parser.use(footnote);

export type MarkdownToken = ReturnType<typeof parser.parse>[number];

/** Block tokens of a markdown text (inline tokens as their children). */
export function parseMarkdown(source: string): MarkdownToken[] {
  return parser.parse(source, {});
}

/** Backslash escapes and entities of a fence's info text resolved, as markdown-it does for its own HTML. */
export function unescapeInfo(info: string): string {
  return parser.utils.unescapeAll(info);
}
