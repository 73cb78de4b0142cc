/**
 * Turns markdown-it tokens into Preact virtual DOM. Only the elements listed here are ever made,
 * with only the attributes listed here; text always goes in as text, so nothing the model writes
 * can become markup. Unknown tokens render their children or their text.
 */
import type { ComponentChildren, VNode } from "preact";
import type { MarkdownToken } from "./markdown-parser.ts";
import { unescapeInfo } from "./markdown-parser.ts";
import { safeLinkHref } from "./safe-link.ts";
import { CodeBlock } from "./code-block.tsx";
import { OutsideImage } from "./outside-image.tsx";
import { FootnoteBack, FootnoteRef } from "./footnote-links.tsx";

/** An attribute as text; markdown-it's types allow numbers too. */
function attr(token: MarkdownToken, name: string): string {
  const value = token.attrGet(name);
  return value === null || value === undefined ? "" : String(value);
}

const HEADINGS = new Set(["h1", "h2", "h3", "h4", "h5", "h6"]);
const SIMPLE_TAGS: Readonly<Record<string, string>> = {
  blockquote_open: "blockquote",
  bullet_list_open: "ul",
  list_item_open: "li",
  thead_open: "thead",
  tbody_open: "tbody",
  tr_open: "tr",
  em_open: "em",
  strong_open: "strong",
  s_open: "s",
};

function cellAlign(token: MarkdownToken): "left" | "center" | "right" | undefined {
  const style = attr(token, "style");
  const match = style.match(/^text-align:(left|center|right)$/);
  return match ? (match[1] as "left" | "center" | "right") : undefined;
}

/** The element for an open token and the children gathered up to its close. */
function element(open: MarkdownToken, children: ComponentChildren[]): ComponentChildren {
  const simple = SIMPLE_TAGS[open.type];
  if (simple) {
    const Tag = simple as "em";
    return <Tag>{children}</Tag>;
  }
  switch (open.type) {
    case "paragraph_open":
      // Tight list items keep their text without a paragraph, as markdown-it's own HTML does.
      return open.hidden ? <>{children}</> : <p>{children}</p>;
    case "heading_open": {
      const Tag = (HEADINGS.has(open.tag) ? open.tag : "h6") as "h1";
      return <Tag>{children}</Tag>;
    }
    case "ordered_list_open": {
      const start = Number(attr(open, "start") || "1");
      return <ol start={Number.isSafeInteger(start) ? start : 1}>{children}</ol>;
    }
    case "table_open":
      return (
        <div class="md-table">
          <table>{children}</table>
        </div>
      );
    case "th_open":
      return <th style={{ textAlign: cellAlign(open) }}>{children}</th>;
    case "td_open":
      return <td style={{ textAlign: cellAlign(open) }}>{children}</td>;
    case "link_open": {
      const href = safeLinkHref(attr(open, "href"));
      if (!href) return <span class="md-link-off">{children}</span>;
      return (
        <a href={href} target="_blank" rel="noopener noreferrer" referrerpolicy="no-referrer">
          {children}
        </a>
      );
    }
    case "footnote_block_open":
      return (
        <section class="md-footnotes">
          <ol>{children}</ol>
        </section>
      );
    case "footnote_open":
      return <li data-fn={String(open.meta?.id ?? "")}>{children}</li>;
    default:
      return <>{children}</>;
  }
}

function leaf(token: MarkdownToken): ComponentChildren {
  switch (token.type) {
    case "text":
    case "html_inline":
    case "html_block":
      return token.content;
    case "softbreak":
      return "\n";
    case "hardbreak":
      return <br />;
    case "hr":
      return <hr />;
    case "code_inline":
      return <code class="md-code-inline">{token.content}</code>;
    case "fence":
    case "code_block": {
      const info = token.type === "fence" ? unescapeInfo(token.info).trim() : "";
      const space = info.search(/\s/);
      const language = space < 0 ? info : info.slice(0, space);
      const meta = space < 0 ? "" : info.slice(space + 1).trim();
      const code = token.content.endsWith("\n") ? token.content.slice(0, -1) : token.content;
      return <CodeBlock language={language} meta={meta} code={code} />;
    }
    case "image": {
      const alt = (token.children ?? []).map((child: MarkdownToken) => child.content).join("");
      return <OutsideImage src={attr(token, "src")} alt={alt} />;
    }
    case "footnote_ref":
      return <FootnoteRef id={Number(token.meta?.id ?? 0)} subId={Number(token.meta?.subId ?? 0)} />;
    case "footnote_anchor":
      return <FootnoteBack id={Number(token.meta?.id ?? 0)} subId={Number(token.meta?.subId ?? 0)} />;
    case "inline":
      return tokensToVNodes(token.children ?? []);
    default:
      return token.content || null;
  }
}

/** Virtual DOM for a token list (block tokens, or the children of an inline token). */
export function tokensToVNodes(tokens: readonly MarkdownToken[]): ComponentChildren[] {
  const root: ComponentChildren[] = [];
  const stack: { open: MarkdownToken; children: ComponentChildren[] }[] = [];
  let current = root;
  for (const token of tokens) {
    if (token.nesting === 1) {
      stack.push({ open: token, children: [] });
      current = stack[stack.length - 1]!.children;
    } else if (token.nesting === -1) {
      const frame = stack.pop();
      current = stack.length > 0 ? stack[stack.length - 1]!.children : root;
      if (frame) current.push(element(frame.open, frame.children));
    } else {
      current.push(leaf(token));
    }
  }
  // An unclosed element (never made by markdown-it, but cheap to survive) keeps its children.
  while (stack.length > 0) {
    const frame = stack.pop()!;
    (stack.length > 0 ? stack[stack.length - 1]!.children : root).push(element(frame.open, frame.children));
  }
  return root;
}

export type { VNode };
