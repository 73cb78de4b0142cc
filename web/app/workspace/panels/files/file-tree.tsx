/**
 * The file column's tree. Folders load when they are first opened, and only the rows in sight
 * (plus a margin) are drawn, so a folder of ten thousand files scrolls as smoothly as one of ten.
 * A long name keeps its end in sight ("very-long-comp…part3.py"), which is where names differ.
 * F2 renames and Delete deletes the focused row; the row's own buttons do the same.
 */
import { useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import { ChevronDown, ChevronRight, Folder, FolderOpen, Pencil, Trash } from "lucide-preact";
import { t } from "../../../../lib/i18n/index.ts";
import { FileIcon } from "./file-icon.tsx";
import type { FilesStore } from "./files-store.ts";
import { treeRows, type TreeRow } from "./tree-rows.ts";

/** Height of one row in pixels (kept in step with files-panel.css). */
export const ROW_HEIGHT = 28;
/** Rows drawn above and below the ones in sight, so a quick scroll shows no gap. */
const OVERSCAN = 12;
/** Characters of a long name that always stay in sight. */
const NAME_TAIL = 10;

/** A name cut in two: the head may shrink to an ellipsis, the tail never does. */
export function splitName(name: string): [string, string] {
  if (name.length <= NAME_TAIL + 6) return [name, ""];
  return [name.slice(0, -NAME_TAIL), name.slice(-NAME_TAIL)];
}

function Row(props: { store: FilesStore; row: TreeRow; active: boolean; selected: boolean; top: number }) {
  const { store, row } = props;
  const { entry } = row;
  const [head, tail] = splitName(entry.name);
  const activate = () => {
    if (entry.type === "dir") store.toggleFolder(entry.path);
    else {
      store.selected.value = entry.path;
      void store.openFile(entry.path);
    }
  };
  return (
    <div
      class={"fe-row-line" + (props.selected ? " fe-row-selected" : "")}
      role="treeitem"
      aria-level={row.depth + 1}
      aria-expanded={entry.type === "dir" ? row.open : undefined}
      aria-selected={props.active}
      style={{ top: props.top + "px", height: ROW_HEIGHT + "px" }}
    >
      <button
        type="button"
        class={"fe-row" + (props.active ? " fe-row-active" : "") + (entry.ignored ? " fe-row-ignored" : "")}
        style={{ paddingLeft: 12 * row.depth + 6 + "px" }}
        title={entry.ignored ? entry.path + " · " + t("filesIgnored") : entry.path}
        data-path={entry.path}
        onClick={activate}
        onKeyDown={(event) => {
          if (event.key === "F2") {
            event.preventDefault();
            void store.rename(entry.path);
          } else if (event.key === "Delete") {
            event.preventDefault();
            void store.remove(entry.path, entry.type);
          }
        }}
      >
        {entry.type === "dir" ? (
          <>
            {row.open ? <ChevronDown size={14} class="fe-chevron" aria-hidden /> : <ChevronRight size={14} class="fe-chevron" aria-hidden />}
            {row.open ? <FolderOpen size={15} class="fe-icon fe-icon-folder" aria-hidden /> : <Folder size={15} class="fe-icon fe-icon-folder" aria-hidden />}
          </>
        ) : (
          <>
            <span class="fe-chevron-gap" aria-hidden />
            <FileIcon path={entry.path} />
          </>
        )}
        <span class="fe-name">
          <span class="fe-name-head">{head}</span>
          {tail && <span class="fe-name-tail">{tail}</span>}
        </span>
        {row.loading && <span class="fe-row-loading">…</span>}
      </button>
      <span class="fe-row-actions">
        <button type="button" class="fe-row-action" tabIndex={-1} title={t("filesRename")} aria-label={t("filesRename") + ": " + entry.path} onClick={() => void store.rename(entry.path)}>
          <Pencil size={13} aria-hidden />
        </button>
        <button type="button" class="fe-row-action" tabIndex={-1} title={t("filesDelete")} aria-label={t("filesDelete") + ": " + entry.path} onClick={() => void store.remove(entry.path, entry.type)}>
          <Trash size={13} aria-hidden />
        </button>
      </span>
    </div>
  );
}

export function FileTree(props: { store: FilesStore }) {
  const { store } = props;
  const folders = store.folders.value;
  const expanded = store.expanded.value;
  const rows = useMemo(() => treeRows(folders, expanded), [folders, expanded]);
  const scroller = useRef<HTMLDivElement>(null);
  const [view, setView] = useState({ top: 0, height: 600 });
  const activePath = store.activePath;
  const selected = store.selected.value;

  useLayoutEffect(() => {
    const node = scroller.current;
    if (!node) return;
    const measure = () => setView({ top: node.scrollTop, height: node.clientHeight || 600 });
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(node);
    return () => observer.disconnect();
    // The scroller appears once the first rows do.
  }, [rows.length === 0]);

  const top = folders.get("");
  if (!top || (top.loading && rows.length === 0)) return <div class="fe-tree-empty">…</div>;
  if (top.failed) {
    return (
      <div class="fe-tree-empty">
        <p>{t("filesListFailed")}</p>
        <button type="button" class="btn" onClick={() => void store.loadFolder("")}>
          {t("filesRetry")}
        </button>
      </div>
    );
  }
  if (rows.length === 0) return <div class="fe-tree-empty">{t("filesEmptyFolder")}</div>;

  const first = Math.max(0, Math.floor(view.top / ROW_HEIGHT) - OVERSCAN);
  const last = Math.min(rows.length, Math.ceil((view.top + view.height) / ROW_HEIGHT) + OVERSCAN);
  return (
    <div class="fe-tree-scroll" ref={scroller} onScroll={(event) => setView({ top: event.currentTarget.scrollTop, height: event.currentTarget.clientHeight || view.height })}>
      <div class="fe-tree" role="tree" aria-label={t("filesTree")} style={{ height: rows.length * ROW_HEIGHT + "px" }}>
        {rows.slice(first, last).map((row, i) => (
          <Row
            key={row.entry.path}
            store={store}
            row={row}
            top={(first + i) * ROW_HEIGHT}
            active={row.entry.type === "file" && row.entry.path === activePath}
            selected={row.entry.path === selected}
          />
        ))}
      </div>
      {top.truncated && <div class="fe-tree-note">{t("filesTruncated")}</div>}
    </div>
  );
}
