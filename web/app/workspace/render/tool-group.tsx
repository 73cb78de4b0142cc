/** Many small tool steps folded into one card; each step opens on its own. */
import type { ToolItem } from "../chat/types.ts";
import { RenderActionsContext } from "./render-actions.ts";
import { themeColor } from "./theme-color.ts";
import { toolLabel } from "./tool-label.ts";
import { MarkdownView } from "./markdown-view.tsx";
import { ToolIcon } from "./status-symbol.tsx";

const NO_APPLY = { applyEnabled: false };

export function ToolGroup({ items }: { items: readonly ToolItem[] }) {
  const last = items[items.length - 1];
  // A lone step that asks to be seen (a shell line's short output) opens with its group.
  const openAtFirst = items.length === 1 && last?.openAtFirst === true;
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
                    </span> {toolLabel(item.label)}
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
