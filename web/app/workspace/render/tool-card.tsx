/** A command, a written file or a plan from the agent, as a card that opens to its details. */
import type { ToolKind } from "./message-parts.ts";
import { themeColor } from "./theme-color.ts";
import { toolLabel } from "./tool-label.ts";
import { MarkdownView } from "./markdown-view.tsx";

export function ToolCard({ kind, head, body }: { kind: ToolKind; head: string; body: string }) {
  const color = themeColor(kind.color);
  return (
    <details class="rd-card rd-tool" style={{ borderLeftColor: color }} open={kind.openAtFirst}>
      <summary>
        <span class="rd-tool-kind" style={{ color }}>
          <span class="rd-tool-icon">{kind.icon}</span> {toolLabel(kind.label)}
        </span>
        <span class="rd-tool-head">{head}</span>
        {body && (
          <span class="rd-chevron" aria-hidden="true">
            {"\u203A"}
          </span>
        )}
      </summary>
      {body && (
        <div class="rd-card-body">
          <MarkdownView source={body} />
        </div>
      )}
    </details>
  );
}
