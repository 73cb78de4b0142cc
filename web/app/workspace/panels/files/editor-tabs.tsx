/**
 * The open files as tabs over the editor: the name (the whole path on hover), a mark while the
 * text is unsaved, and a close button; a middle click closes too. Closing a changed tab asks first.
 */
import { X } from "lucide-preact";
import { t } from "../../../../lib/i18n/index.ts";
import { FileIcon } from "./file-icon.tsx";
import type { FilesStore, Tab } from "./files-store.ts";
import { baseName } from "./project-paths.ts";

export function EditorTabs(props: { store: FilesStore; tabs: readonly Tab[]; activeId: string | null }) {
  const { store } = props;
  if (props.tabs.length === 0) return null;
  return (
    <div class="fe-tabs" role="tablist" aria-label={t("filesTitle")}>
      {props.tabs.map((tab) => {
        const active = tab.id === props.activeId;
        return (
          <div
            key={tab.id}
            class={"fe-tab" + (active ? " fe-tab-active" : "") + (tab.dirty ? " fe-tab-dirty" : "")}
            data-path={tab.path}
            onMouseDown={(event) => {
              if (event.button === 1) {
                event.preventDefault();
                void store.closeTab(tab.id);
              }
            }}
          >
            <button type="button" role="tab" aria-selected={active} class="fe-tab-main" title={tab.path} onClick={() => store.activate(tab.id)}>
              <FileIcon path={tab.path} />
              <span class="fe-tab-name">{baseName(tab.path)}</span>
            </button>
            {tab.dirty && (
              <span class="fe-tab-mark" role="img" aria-label={t("filesUnsaved")} title={t("filesUnsaved")}>
                ●
              </span>
            )}
            <button type="button" class="fe-tab-close" aria-label={t("filesCloseTab") + ": " + tab.path} title={t("filesCloseTab")} onClick={() => void store.closeTab(tab.id)}>
              <X size={13} aria-hidden />
            </button>
          </div>
        );
      })}
    </div>
  );
}
