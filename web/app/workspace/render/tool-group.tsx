/** Many small tool steps folded into one card; each step opens on its own. */
import type { ToolItem } from "../chat/types.ts";
import { RenderActionsContext } from "./render-actions.ts";
import { themeColor } from "./theme-color.ts";
import { MarkdownView } from "./markdown-view.tsx";
import { ToolIcon } from "./status-symbol.tsx";

const NO_APPLY = { applyEnabled: false };

/** A lone step with a short body (a shell line's output) is shown open; longer ones stay folded. */
const SHORT_BODY_LINES = 15;
const SHORT_BODY_CHARS = 1500;

function isShortBody(body: string | undefined): boolean {
  return body !== undefined && body.length <= SHORT_BODY_CHARS && body.split("\n").length <= SHORT_BODY_LINES;
}

export function ToolGroup({ items }: { items: readonly ToolItem[] }) {
  const last = items[items.length - 1];
  const openAtFirst = items.length === 1 && isShortBody(last?.body);
  return (
    <details class="rd-card rd-tool rd-tool-group" open={openAtFirst}>
      <summary>
        <span class="rd-tool-kind" style={{ color: "var(--accent-cyan)" }}>
          {"\u2630 "}
          {items.length}
        </span>
        <span class="rd-tool-head rd-muted">{last?.head ?? ""}</span>
        <span class="rd-chevron" aria-hidden="true">
          {"\u203A"}
        </span>
      </summary>
      <div class="rd-card-body">
        <RenderActionsContext.Provider value={NO_APPLY}>
          {items.map((item, index) => {
            const color = themeColor(item.color);
            return (
              <details key={index} class="rd-tool-item" open={openAtFirst}>
                <summary>
                  <span class="rd-tool-kind" style={{ color }}>
                    <span class="rd-tool-icon">
                      <ToolIcon icon={item.icon} />
                    </span> {item.label}
                  </span>
                  <span class="rd-tool-head">{item.head}</span>
                  {item.body && (
                    <span class="rd-chevron" aria-hidden="true">
                      {"\u203A"}
                    </span>
                  )}
                </summary>
                {item.body && <MarkdownView source={item.body} />}
              </details>
            );
          })}
        </RenderActionsContext.Provider>
      </div>
    </details>
  );
}
