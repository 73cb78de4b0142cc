/**
 * Markdown as virtual DOM. The text is cut into top-level blocks; each block is a component that
 * re-renders only when its own source changes, so while a message streams only its last block is
 * parsed and patched again.
 */
import { Component, type ComponentChildren } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { parseMarkdown } from "./markdown-parser.ts";
import { splitBlocks } from "./markdown-blocks.ts";
import { tokensToVNodes } from "./markdown-vnodes.tsx";

/** A streamed message is redrawn at most this often. */
export const STREAM_UPDATE_MS = 40;

class MarkdownBlock extends Component<{ source: string }> {
  override shouldComponentUpdate(next: { source: string }) {
    return next.source !== this.props.source;
  }
  override render(): ComponentChildren {
    return tokensToVNodes(parseMarkdown(this.props.source));
  }
}

export interface MarkdownViewProps {
  source: string;
  /** Adds the typing cursor after the text. */
  streaming?: boolean;
}

export function MarkdownView({ source, streaming }: MarkdownViewProps) {
  const blocks = splitBlocks(source);
  return (
    <div class="md">
      {blocks.map((block, index) => (
        <MarkdownBlock key={index} source={block} />
      ))}
      {streaming && (
        <span class="md-cursor" aria-hidden="true">
          {" \u258D"}
        </span>
      )}
    </div>
  );
}

/**
 * The text to draw for a message: while it streams, changes are passed on at most once per
 * `STREAM_UPDATE_MS` (the latest one always arrives); otherwise at once.
 */
export function useThrottledText(text: string, streaming: boolean): string {
  const [shown, setShown] = useState(text);
  const lastUpdate = useRef(0);
  const latest = useRef(text);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  latest.current = text;

  useEffect(() => {
    if (text === shown) return;
    const now = performance.now();
    const wait = streaming ? STREAM_UPDATE_MS - (now - lastUpdate.current) : 0;
    if (wait <= 0) {
      if (timer.current) clearTimeout(timer.current);
      timer.current = null;
      lastUpdate.current = now;
      setShown(text);
    } else if (!timer.current) {
      timer.current = setTimeout(() => {
        timer.current = null;
        lastUpdate.current = performance.now();
        setShown(latest.current);
      }, wait);
    }
  }, [text, streaming, shown]);

  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );
  return streaming ? shown : text;
}
