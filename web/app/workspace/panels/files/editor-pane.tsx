/**
 * The editor area: the code editor (its code loaded on first use), the inline AI edit box over
 * it, and the hint while no file is open. It hands the store the surface the AI edit writes to
 * and the panel the editor's operations.
 */
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { t } from "../../../../lib/i18n/index.ts";
import type { CodeEditor } from "./code-editor.ts";
import type { FilesStore } from "./files-store.ts";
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

export function EditorPane(props: EditorPaneProps) {
  const { store } = props;
  const host = useRef<HTMLDivElement>(null);
  const [editor, setEditor] = useState<CodeEditor | null>(null);
  const [areaWidth, setAreaWidth] = useState(0);
  const doc = store.document.value;
  const box = store.box.value;
  const onEditor = useRef(props.onEditor);
  onEditor.current = props.onEditor;
  const dark = useRef(props.dark);
  dark.current = props.dark;

  // The widget's code starts loading as the panel opens, so the first file does not wait for it.
  useEffect(() => {
    let live = true;
    let made: CodeEditor | null = null;
    loadCodeEditor().then(
      (Editor) => {
        if (!live || !host.current) return;
        made = new Editor({ parent: host.current, dark: dark.current, onChange: (read) => store.edited(read) });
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
    if (editor && doc) editor.show(doc.path, doc.content);
  }, [editor, doc]);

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
      <div class={"fe-editor-host" + (doc ? "" : " fe-hidden")} ref={host} data-editor-host />
      {!doc && <div class="fe-editor-hint">{t("editorHint")}</div>}
      {doc && box && <InlineEditBox store={store} box={box} areaWidth={areaWidth} />}
    </div>
  );
}
