/**
 * The editor area: the active tab's text in the code editor (its code loaded on first use), or
 * what stands in for it: the file still opening, a notice for a binary or over-large file, the
 * reason a read failed (with a retry), or the hint while no file is open. A conflicted save's
 * comparison covers it, and the inline AI edit box sits over it.
 */
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { ExternalLink, FileExclamationPoint, FolderOpen } from "lucide-preact";
import { formatSize } from "../../../../lib/format.ts";
import { fill, t } from "../../../../lib/i18n/index.ts";
import type { CodeEditor } from "./code-editor.ts";
import { CompareView } from "./compare-view.tsx";
import type { FilesStore, Tab } from "./files-store.ts";
import { InlineEditBox } from "./inline-edit-box.tsx";

/** The editor's own code: the editor widget and its languages live in chunks of their own. */
export const loadCodeEditor = () => import("./code-editor.ts").then((m) => m.CodeEditor);

export interface EditorPaneProps {
  store: FilesStore;
  dark: boolean;
  /** The editor once drawn, null again when it goes. */
  onEditor(editor: CodeEditor | null): void;
  /** The element the inline box is placed in. */
  areaRef: { current: HTMLDivElement | null };
}

function Notice(props: { tab: Tab; store: FilesStore }) {
  const { tab } = props;
  if (tab.kind === "loading") return <div class="fe-editor-hint">{t("filesOpening")}</div>;
  if (tab.kind === "error") {
    return (
      <div class="fe-editor-hint fe-notice" role="alert">
        <FileExclamationPoint size={28} aria-hidden />
        <p class="fe-notice-title">
          {t(tab.error?.key ?? "editorOpenFailed")}
          {tab.error?.detail ? ": " + tab.error.detail : ""}
        </p>
        <p class="fe-notice-path">{tab.path}</p>
        <button type="button" class="btn" onClick={() => void props.store.reload(tab.id)}>
          {t("filesRetry")}
        </button>
      </div>
    );
  }
  return (
    <div class="fe-editor-hint fe-notice">
      <FileExclamationPoint size={28} aria-hidden />
      <p class="fe-notice-title">{t(tab.kind === "binary" ? "filesBinary" : "filesTooLarge")}</p>
      <p class="fe-notice-path">{tab.path}</p>
      {tab.size !== null && <p>{fill(t("filesSize"), { what: formatSize(tab.size) })}</p>}
      {props.store.canOpenWithSystem && (
        <div class="fe-notice-actions">
          <button type="button" class="btn" onClick={() => void props.store.openWithSystem(tab.path, "open")}>
            <ExternalLink size={15} aria-hidden />
            {t("filesOpenSystem")}
          </button>
          <button type="button" class="btn" onClick={() => void props.store.openWithSystem(tab.path, "reveal")}>
            <FolderOpen size={15} aria-hidden />
            {t("filesShowInFolder")}
          </button>
        </div>
      )}
    </div>
  );
}

export function EditorPane(props: EditorPaneProps) {
  const { store } = props;
  const host = useRef<HTMLDivElement>(null);
  const [editor, setEditor] = useState<CodeEditor | null>(null);
  const [areaWidth, setAreaWidth] = useState(0);
  const tab = store.activeTab;
  const box = store.box.value;
  const comparison = store.comparison.value;
  const onEditor = useRef(props.onEditor);
  onEditor.current = props.onEditor;
  const dark = useRef(props.dark);
  dark.current = props.dark;
  const textShown = tab?.kind === "text";

  // The widget's code starts loading as the panel opens, so the first file does not wait for it.
  useEffect(() => {
    let live = true;
    let made: CodeEditor | null = null;
    loadCodeEditor().then(
      (Editor) => {
        if (!live || !host.current) return;
        made = new Editor({ parent: host.current, dark: dark.current, onChange: (id) => store.edited(id) });
        store.surface = made;
        setEditor(made);
        onEditor.current(made);
      },
      (error: unknown) => console.warn("[quorix] code editor failed to load:", error),
    );
    return () => {
      live = false;
      if (made) {
        if (store.surface === made) store.surface = null;
        onEditor.current(null);
        made.destroy();
      }
    };
  }, [store]);

  // In the same task as the draw that made the host visible, so no frame shows the old file.
  useLayoutEffect(() => {
    if (!editor || !tab || tab.kind !== "text") return;
    editor.show({ id: tab.id, path: tab.path, text: tab.text, version: tab.version, indent: tab.indent });
    if (tab.line !== null) {
      editor.revealLine(tab.line);
      store.lineShown(tab.id);
    }
  }, [editor, tab?.id, tab?.kind, tab?.version, tab?.line]);

  useEffect(() => editor?.setDark(props.dark), [editor, props.dark]);

  // The box's width follows the area, which changes with the window and the tree column.
  useEffect(() => {
    const area = props.areaRef.current;
    if (!area || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => setAreaWidth(area.clientWidth));
    observer.observe(area);
    setAreaWidth(area.clientWidth);
    return () => observer.disconnect();
  }, []);

  return (
    <div class="fe-editor-area" ref={props.areaRef}>
      <div class={"fe-editor-host" + (textShown ? "" : " fe-hidden")} ref={host} data-editor-host />
      {!tab && <div class="fe-editor-hint">{t("editorHint")}</div>}
      {tab && !textShown && <Notice tab={tab} store={store} />}
      {textShown && box && <InlineEditBox store={store} box={box} areaWidth={areaWidth} />}
      {comparison && <CompareView store={store} comparison={comparison} dark={props.dark} />}
    </div>
  );
}
