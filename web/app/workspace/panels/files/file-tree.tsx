/** The file column: the project's tree with folders opened and closed by a click. */
import { useMemo } from "preact/hooks";
import { ChevronDown, ChevronRight, Folder, FolderOpen } from "lucide-preact";
import { intlLocale, locale, t } from "../../../../lib/i18n/index.ts";
import { FileIcon } from "./file-icon.tsx";
import { buildFileTree, type FileNode } from "./file-tree-model.ts";
import type { FilesStore } from "./files-store.ts";

interface Row {
  node: FileNode;
  depth: number;
}

/** The rows on screen: every node whose folders up to the root are open. */
function visibleRows(root: FileNode, expanded: ReadonlySet<string>): Row[] {
  const rows: Row[] = [];
  const walk = (node: FileNode, depth: number) => {
    for (const child of node.children) {
      rows.push({ node: child, depth });
      if (child.type === "dir" && expanded.has(child.path)) walk(child, depth + 1);
    }
  };
  walk(root, 0);
  return rows;
}

export function FileTree(props: { store: FilesStore }) {
  const { store } = props;
  const entries = store.entries.value;
  const language = locale.value;
  // Rebuilt only when the list or the language changes, not on every open or keystroke.
  const tree = useMemo(() => buildFileTree(entries, new Intl.Collator(intlLocale())), [entries, language]);
  const expanded = store.expanded.value;
  const active = store.activePath.value;

  if (entries.length === 0) {
    return <div class="fe-tree-empty">{store.busy.value ? "…" : t("editorHint")}</div>;
  }
  return (
    <ul class="fe-tree" role="tree" aria-label={t("filesTitle")}>
      {visibleRows(tree, expanded).map(({ node, depth }) => {
        const open = node.type === "dir" && expanded.has(node.path);
        return (
          <li key={node.path} role="treeitem" aria-expanded={node.type === "dir" ? open : undefined} aria-selected={node.path === active}>
            <button
              type="button"
              class={"fe-row" + (node.type === "file" && node.path === active ? " fe-row-active" : "")}
              style={{ paddingLeft: 12 * depth + 6 + "px" }}
              title={node.path}
              data-path={node.path}
              onClick={() => (node.type === "dir" ? store.toggleFolder(node.path) : void store.openFile(node.path))}
            >
              {node.type === "dir" ? (
                <>
                  {open ? <ChevronDown size={14} class="fe-chevron" aria-hidden /> : <ChevronRight size={14} class="fe-chevron" aria-hidden />}
                  {open ? <FolderOpen size={15} class="fe-icon fe-icon-folder" aria-hidden /> : <Folder size={15} class="fe-icon fe-icon-folder" aria-hidden />}
                </>
              ) : (
                <>
                  <span class="fe-chevron-gap" aria-hidden />
                  <FileIcon path={node.path} />
                </>
              )}
              <span class="fe-name">{node.name}</span>
            </button>
          </li>
        );
      })}
    </ul>
  );
}
