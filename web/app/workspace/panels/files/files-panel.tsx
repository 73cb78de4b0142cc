/**
 * The code editor panel: the project's files as a tree, the open file in the code editor, save,
 * the inline AI edit, quick open, the snippets key and the knowledge-base indexing.
 */
import { signal } from "@preact/signals";
import { useEffect, useMemo, useRef } from "preact/hooks";
import { Brain, Check, CodeXml, Folder, PanelLeft, RefreshCw, Save, TriangleAlert } from "lucide-preact";
import { isDesktop } from "../../../../lib/api.ts";
import { t } from "../../../../lib/i18n/index.ts";
import { PanelModal } from "../../../../components/panel-modal.tsx";
import type { PanelProps } from "../../shell/panel-props.ts";
import { clearSnippets, snippetsRequest, snippetsShown } from "../../shell/snippets-link.ts";
import type { CodeEditor } from "./code-editor.ts";
import { EditorPane } from "./editor-pane.tsx";
import { localFileSource, serviceFileSource } from "./file-source.ts";
import { FileTree } from "./file-tree.tsx";
import { FilesStore, type StatusLine } from "./files-store.ts";
import { inlineBoxPosition } from "./inline-box-place.ts";
import { extensionOf } from "./project-paths.ts";
import { QuickOpen } from "./quick-open.tsx";
import "./files-panel.css";

/** What the editor reads of the shell's panel props. */
export type FilesPanelProps = Pick<PanelProps, "onClose" | "projectDir" | "localDir" | "dark" | "editorFile" | "command">;

/** The editor's operations that the snippets dialog and the shell use. */
export interface EditorHandle {
  openFile(path: string): void;
  /** The main selection's text; null when it is empty or no file is shown. */
  getSelection(): string | null;
  insertAtCursor(text: string): void;
  getActivePath(): string;
}

/** How long after the panel opens (or the path changes) the shell's file is opened. */
export const OPEN_DELAY_MS = 400;
/** Longest language name handed to the snippets dialog. */
const SNIPPET_LANGUAGE_LIMIT = 16;

/** Where the tree column lies over the editor (kept in step with files-panel.css). */
const NARROW_PANEL = "(max-width: 640px)";

const isModKey = (event: KeyboardEvent) => event.ctrlKey || event.metaKey;

export function FilesPanel(props: FilesPanelProps) {
  const quickOpen = useMemo(() => signal(false), []);
  // While quick open or the snippets dialog is up, the panel's own close actions wait for it.
  const close = () => {
    if (quickOpen.peek() || snippetsShown.peek()) return;
    props.onClose();
  };
  return (
    <PanelModal
      open
      onClose={close}
      label={t("editorToggle")}
      title={
        <>
          <CodeXml size={18} aria-hidden />
          {t("editorToggle")}
        </>
      }
    >
      <FilesView {...props} quickOpen={quickOpen} requestClose={close} />
    </PanelModal>
  );
}

function FilesView(props: FilesPanelProps & { quickOpen: { value: boolean }; requestClose: () => void }) {
  const store = useMemo(
    () =>
      new FilesStore({
        desktop: isDesktop(),
        sourceFor: (projectFolder, localFolder) => (isDesktop() ? localFileSource(localFolder) : serviceFileSource(projectFolder)),
      }),
    [],
  );
  const editor = useRef<CodeEditor | null>(null);
  const area = useRef<HTMLDivElement>(null);
  const lastOpened = useRef<string | null>(null);

  useEffect(() => store.setFolders(props.projectDir, props.localDir), [props.projectDir, props.localDir]);

  // On a phone-wide panel the tree lies over the editor, so it steps aside once a file is open.
  const activePath = store.activePath.value;
  useEffect(() => {
    if (activePath !== "" && window.matchMedia?.(NARROW_PANEL).matches) store.treeShown.value = false;
  }, [activePath]);

  // The shell's file opens a moment after the panel appears; a newer path or closing drops it.
  useEffect(() => {
    const path = props.editorFile;
    if (!path || path === lastOpened.current) return;
    const timer = setTimeout(() => {
      lastOpened.current = path;
      void store.openWhenListed(path);
    }, OPEN_DELAY_MS);
    return () => clearTimeout(timer);
  }, [props.editorFile]);

  const handle: EditorHandle = {
    openFile: (path) => void store.openFile(path),
    getSelection: () => {
      const shown = editor.current && store.document.peek() ? editor.current.selection().text : "";
      return shown === "" ? null : shown;
    },
    insertAtCursor: (text) => editor.current?.insertAtCursor(text),
    getActivePath: () => store.activePath.peek(),
  };
  const handleRef = useRef(handle);
  handleRef.current = handle;
  const command = useRef(props.command);
  command.current = props.command;

  // The panel's window-wide keys: quick open and the snippets dialog.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!isModKey(event) || event.altKey) return;
      const key = event.key.toLowerCase();
      if (key === "p" && !event.shiftKey) {
        event.preventDefault();
        props.quickOpen.value = true;
      } else if (key === "s" && event.shiftKey) {
        event.preventDefault();
        const selection = handleRef.current.getSelection();
        snippetsRequest.value = {
          mode: selection === null ? "list" : "save",
          text: selection ?? "",
          language: extensionOf(handleRef.current.getActivePath()).slice(0, SNIPPET_LANGUAGE_LIMIT),
          insert: (text) => handleRef.current.insertAtCursor(text),
        };
        command.current("snippets", selection === null ? "list" : "save");
      }
    };
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("keydown", onKey);
      // The dialog's insert action belongs to this editor; it goes with the panel.
      clearSnippets();
    };
  }, []);

  // The editor card's keys, taken before the code editor sees them.
  const onCardKey = (event: KeyboardEvent) => {
    // Escape in the code editor closes the panel; the editor would spend it on collapsing the
    // selection. Its completion list and search bar still take it first.
    if (event.key === "Escape" && !event.defaultPrevented && event.target instanceof Element && event.target.closest("[data-editor-host]")) {
      if (editor.current?.ownsEscape()) return;
      event.preventDefault();
      event.stopPropagation();
      props.requestClose();
      return;
    }
    if (!isModKey(event)) return;
    const key = event.key.toLowerCase();
    if (key === "s" && !event.shiftKey) {
      event.preventDefault();
      event.stopPropagation();
      void store.save();
    } else if (key === "k" && !event.shiftKey && !event.altKey) {
      const box = store.box.peek();
      const selection = editor.current && store.document.peek() ? editor.current.selection() : null;
      if (!box && (!selection || selection.text === "")) return;
      event.preventDefault();
      event.stopPropagation();
      if (box) store.closeBox();
      else if (selection && editor.current && area.current) openBoxAt(selection, editor.current, area.current);
    }
  };

  const openBoxAt = (selection: { from: number; to: number; text: string }, code: CodeEditor, element: HTMLElement) => {
    const rect = element.getBoundingClientRect();
    const start = code.selectionStartCoords() ?? { left: rect.left, top: rect.top };
    const place = inlineBoxPosition(start, { left: rect.left, top: rect.top, width: rect.width });
    store.openBox({ ...selection, ...place });
  };

  const active = store.activePath.value;
  const busy = store.busy.value;
  return (
    <div
      class={"fe-card" + (store.treeShown.value ? "" : " fe-tree-hidden")}
      onKeyDownCapture={onCardKey}
      onMouseDown={(event) => {
        if (store.box.peek() && !(event.target as Element).closest("[data-inline-box]")) store.closeBox();
      }}
    >
      {store.treeShown.value && (
        <aside class="fe-column">
          <div class="fe-column-head">
            <span class="fe-column-title">
              <Folder size={15} aria-hidden />
              {t("filesTitle")}
            </span>
            <button
              type="button"
              class="fe-icon-button"
              title={t("indexProject")}
              aria-label={t("indexProject")}
              disabled={store.indexing.value}
              onClick={() => void store.indexProject()}
            >
              {store.indexing.value ? "…" : <Brain size={15} aria-hidden />}
            </button>
            <button type="button" class="fe-icon-button" title={t("refreshFiles")} aria-label={t("refreshFiles")} onClick={() => void store.loadList()}>
              <RefreshCw size={15} aria-hidden />
            </button>
          </div>
          <div class="fe-column-body">
            <FileTree store={store} />
          </div>
        </aside>
      )}
      <section class="fe-main">
        <div class="fe-head">
          <button
            type="button"
            class="fe-icon-button"
            title={t("filesTitle")}
            aria-label={t("filesTitle")}
            aria-pressed={store.treeShown.value}
            onClick={() => store.toggleTree()}
          >
            <PanelLeft size={16} aria-hidden />
          </button>
          <span class={"fe-path" + (active ? "" : " fe-path-none")} title={active || undefined}>
            {active || t("editorEmpty")}
          </span>
          {store.dirty.value && (
            <span class="fe-dirty" role="status" aria-label={t("filesUnsaved")} title={t("filesUnsaved")}>
              ●
            </span>
          )}
          <button type="button" class="fe-save" disabled={!active || busy} onClick={() => void store.save()}>
            <Save size={15} aria-hidden />
            {t("saveFile")}
          </button>
        </div>
        <EditorPane store={store} dark={props.dark} areaRef={area} onEditor={(made) => (editor.current = made)} />
        <StatusBar status={store.status.value} />
      </section>
      {props.quickOpen.value && (
        <QuickOpen entries={store.entries.value} onOpen={(path) => void store.openFile(path)} onClose={() => (props.quickOpen.value = false)} />
      )}
    </div>
  );
}

function StatusBar(props: { status: StatusLine | null }) {
  const status = props.status;
  if (!status) return null;
  const Icon = status.tone === "ok" ? Check : status.tone === "warn" ? TriangleAlert : Brain;
  return (
    <div class={"fe-status fe-status-" + status.tone} role="status">
      <Icon size={13} aria-hidden />
      <span class="fe-status-text">
        {status.key ? t(status.key) : ""}
        {status.suffix}
      </span>
    </div>
  );
}
