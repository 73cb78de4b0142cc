/**
 * The code editor panel: the project's files as a tree (or search in files), the open files as
 * tabs in the code editor, saving, file changes, the inline AI edit, quick open, the snippets key
 * and the knowledge-base indexing. The panel names where the files are: on this computer (a
 * project with a local folder, through the local agent) or on the server.
 */
import { signal } from "@preact/signals";
import { createPortal } from "preact";
import { useEffect, useMemo, useRef } from "preact/hooks";
import { Brain, Check, Cloud, CodeXml, FilePlus, FolderOpen, FolderPlus, FolderTree, Laptop, PanelLeft, PanelRightClose, PanelRightOpen, RefreshCw, Save, Search, TriangleAlert } from "lucide-preact";
import { isDesktop } from "../../../../lib/api.ts";
import { t } from "../../../../lib/i18n/index.ts";
import { PanelModal } from "../../../../components/panel-modal.tsx";
import type { FileAction } from "../../shell/file-action-link.ts";
import type { PanelProps } from "../../shell/panel-props.ts";
import { clearSnippets, snippetsRequest, snippetsShown } from "../../shell/snippets-link.ts";
import type { CodeEditor } from "./code-editor.ts";
import { DockFrame, MovableContent, useMovableContent } from "./dock-frame.tsx";
import { EditorPane } from "./editor-pane.tsx";
import { EditorTabs } from "./editor-tabs.tsx";
import { localFileSource, serviceFileSource } from "./file-source.ts";
import { FileQuestion } from "./file-questions.tsx";
import { FileTree } from "./file-tree.tsx";
import { FilesStore, type StatusLine } from "./files-store.ts";
import { inlineBoxPosition } from "./inline-box-place.ts";
import { effectiveProjectFolder, extensionOf } from "./project-paths.ts";
import { QuickOpen } from "./quick-open.tsx";
import { SearchView } from "./search-view.tsx";
import { folderOf } from "./tree-rows.ts";
import "./files-panel.css";

/** What the editor reads of the shell's panel props. */
export type FilesPanelProps = Pick<PanelProps, "onClose" | "projectDir" | "localDir" | "projectId" | "dark" | "editorFile" | "command" | "editorDock" | "fileAction">;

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
/**
 * The last palette request run, for the page's life: a request stays in the shell's state, and an
 * editor opened again later must not run it a second time.
 */
let lastFileAction = 0;

/** Longest language name handed to the snippets dialog. */
const SNIPPET_LANGUAGE_LIMIT = 16;

/** The card's width up to which the tree column lies over the editor (kept in step with files-panel.css). */
const NARROW_CARD_PX = 640;

const isModKey = (event: KeyboardEvent) => event.ctrlKey || event.metaKey;

/**
 * Where a project's files are: its local folder through the local agent inside the desktop host;
 * otherwise (a server project, also on the desktop) the service's copy.
 */
export function filesSourceFor(desktop: boolean) {
  return (projectFolder: string, localFolder: string) =>
    desktop && localFolder !== "" ? localFileSource(localFolder) : serviceFileSource(effectiveProjectFolder(projectFolder));
}

export function FilesPanel(props: FilesPanelProps) {
  const quickOpen = useMemo(() => signal(false), []);
  const store = useMemo(() => new FilesStore({ desktop: isDesktop(), sourceFor: filesSourceFor(isDesktop()) }), []);
  const closing = useRef(false);
  // While quick open or the snippets dialog is up, the panel's own close actions wait for it;
  // unsaved changes are asked about first.
  const close = () => {
    if (quickOpen.peek() || snippetsShown.peek() || store.question.peek() || closing.current) return;
    closing.current = true;
    void store.confirmClose().then((ok) => {
      closing.current = false;
      if (ok) props.onClose();
    });
  };
  // The editor's content is drawn once into an element of its own, which moves between the
  // panel over the page and the place beside the chat, so switching the form keeps the code
  // editor with every tab's undo history.
  const content = useMovableContent();
  const slot = props.editorDock.slot;
  const title = (
    <>
      <CodeXml size={18} aria-hidden />
      {t("editorToggle")}
    </>
  );
  return (
    <>
      {slot ? (
        createPortal(
          <DockFrame title={title} label={t("editorToggle")} onClose={close}>
            <MovableContent content={content} />
          </DockFrame>,
          slot,
        )
      ) : (
        <PanelModal open onClose={close} label={t("editorToggle")} title={title}>
          <MovableContent content={content} />
        </PanelModal>
      )}
      {createPortal(<FilesView {...props} store={store} quickOpen={quickOpen} requestClose={close} docked={slot !== null} />, content)}
    </>
  );
}

function PlaceLine(props: { store: FilesStore }) {
  const place = props.store.place.value;
  if (!place) return null;
  const label = t(place.kind === "local" ? "filesLocalPlace" : "filesServicePlace");
  const Icon = place.kind === "local" ? Laptop : Cloud;
  return (
    <div class="fe-place" title={label + ": " + place.folder} data-place={place.kind}>
      <Icon size={13} aria-hidden />
      <span class="fe-place-label">{label}:</span>
      <span class="fe-place-folder">{place.folder}</span>
    </div>
  );
}

function FilesView(props: FilesPanelProps & { store: FilesStore; quickOpen: { value: boolean }; requestClose: () => void; docked: boolean }) {
  const { store } = props;
  const editor = useRef<CodeEditor | null>(null);
  const area = useRef<HTMLDivElement>(null);
  const lastOpened = useRef<string | null>(null);
  const searching = useMemo(() => signal(false), []);

  useEffect(() => store.setProject(props.projectDir, props.localDir, props.projectId), [props.projectDir, props.localDir, props.projectId]);
  useEffect(() => () => store.dispose(), [store]);

  // Leaving the page (reload, closing the window) with unsaved text asks the browser's question.
  const dirty = store.tabs.value.some((tab) => tab.dirty);
  useEffect(() => {
    if (!dirty) return;
    const onLeave = (event: BeforeUnloadEvent) => {
      // Whatever the answer, the unsaved text is in storage and comes back with the project.
      store.flushDrafts();
      event.preventDefault();
      event.returnValue = "";
    };
    window.addEventListener("beforeunload", onLeave);
    return () => window.removeEventListener("beforeunload", onLeave);
  }, [dirty]);

  // On a phone-wide panel the tree lies over the editor, so it steps aside once a file is open.
  const activeId = store.activeId.value;
  useEffect(() => {
    const card = area.current?.closest(".fe-card");
    if (activeId !== null && card && card.clientWidth > 0 && card.clientWidth <= NARROW_CARD_PX) store.treeShown.value = false;
  }, [activeId]);

  // The shell's file opens a moment after the panel appears; a newer path or closing drops it.
  useEffect(() => {
    const path = props.editorFile;
    if (!path || path === lastOpened.current) return;
    const timer = setTimeout(() => {
      lastOpened.current = path;
      void store.openForShell(path);
    }, OPEN_DELAY_MS);
    return () => clearTimeout(timer);
  }, [props.editorFile]);

  const showing = () => editor.current !== null && store.activeTab?.kind === "text";
  const handle: EditorHandle = {
    openFile: (path) => void store.openFile(path),
    getSelection: () => {
      const shown = showing() ? editor.current!.selection().text : "";
      return shown === "" ? null : shown;
    },
    insertAtCursor: (text) => {
      if (showing()) editor.current!.insertAtCursor(text);
    },
    getActivePath: () => store.activePath,
  };
  const handleRef = useRef(handle);
  handleRef.current = handle;
  const command = useRef(props.command);
  command.current = props.command;

  const openQuick = () => {
    props.quickOpen.value = true;
    void store.loadProjectFiles();
  };

  // The panel's window-wide keys: quick open and the snippets dialog.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!isModKey(event) || event.altKey || store.question.peek()) return;
      const key = event.key.toLowerCase();
      if (key === "p" && !event.shiftKey) {
        event.preventDefault();
        openQuick();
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
    // Escape in the code editor closes the panel over the page; the editor would spend it on
    // collapsing the selection. Its completion list and search bar still take it first. Docked
    // beside the chat the editor is no dialog, so Escape stays the code editor's.
    if (event.key === "Escape" && !props.docked && !event.defaultPrevented && event.target instanceof Element && event.target.closest("[data-editor-host]")) {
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
      const selection = showing() ? editor.current!.selection() : null;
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

  // New entries go into the folder of the row picked last (the top folder when none).
  const targetFolder = () => {
    const picked = store.selected.peek();
    if (picked === "") return "";
    const isDir = store.folders.peek().has(picked) || store.expanded.peek().has(picked);
    return folderOf(picked, isDir ? "dir" : "file");
  };

  // A file action from the palette runs once, with the same code as the tree's buttons.
  const fileAction = props.fileAction;
  useEffect(() => {
    if (!fileAction || fileAction.tick <= lastFileAction) return;
    lastFileAction = fileAction.tick;
    void runFileAction(fileAction.action);
  }, [fileAction?.tick]);

  const runFileAction = async (action: FileAction) => {
    await store.ready();
    const current = store.activePath;
    if (action === "new-file" || action === "new-folder") {
      // Beside the current file, else where the tree's buttons would put it.
      const folder = current !== "" ? folderOf(current, "file") : targetFolder();
      await store.create(action === "new-file" ? "file" : "dir", folder);
    } else if (action === "rename" || action === "delete") {
      if (current === "") store.status.value = { tone: "warn", key: "filesNoCurrentFile", suffix: "" };
      else if (action === "rename") await store.rename(current);
      else await store.remove(current, "file");
    } else if (action === "quick-open") {
      openQuick();
    } else {
      store.treeShown.value = true;
      searching.value = true;
      searchFocus.current = true;
    }
  };
  // The search field takes the focus once it is drawn (the tree column may have been hidden).
  const searchFocus = useRef(false);
  useEffect(() => {
    if (!searchFocus.current || !searching.value) return;
    const field = area.current?.closest(".fe-card")?.querySelector<HTMLInputElement>(".fe-search-input input");
    if (!field) return;
    searchFocus.current = false;
    field.focus();
  });

  const tab = store.activeTab;
  const tabs = store.placeTabs;
  const active = tab?.path ?? "";
  const inSearch = searching.value;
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
            <div class="fe-modes" role="tablist">
              <button type="button" role="tab" class="fe-icon-button" aria-selected={!inSearch} title={t("filesTitle")} aria-label={t("filesTitle")} onClick={() => (searching.value = false)}>
                <FolderTree size={15} aria-hidden />
              </button>
              <button type="button" role="tab" class="fe-icon-button" aria-selected={inSearch} title={t("filesSearch")} aria-label={t("filesSearch")} onClick={() => (searching.value = true)}>
                <Search size={15} aria-hidden />
              </button>
            </div>
            <span class="fe-column-title">{inSearch ? t("filesSearch") : t("filesTitle")}</span>
            <button type="button" class="fe-icon-button" title={t("filesNewFile")} aria-label={t("filesNewFile")} onClick={() => void store.create("file", targetFolder())}>
              <FilePlus size={15} aria-hidden />
            </button>
            <button type="button" class="fe-icon-button" title={t("filesNewFolder")} aria-label={t("filesNewFolder")} onClick={() => void store.create("dir", targetFolder())}>
              <FolderPlus size={15} aria-hidden />
            </button>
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
            <button type="button" class="fe-icon-button" title={t("refreshFiles")} aria-label={t("refreshFiles")} onClick={() => void store.refresh()}>
              <RefreshCw size={15} aria-hidden />
            </button>
          </div>
          <PlaceLine store={store} />
          <div class={"fe-column-body" + (inSearch ? " fe-hidden" : "")}>
            <FileTree store={store} />
          </div>
          <SearchView store={store} hidden={!inSearch} />
        </aside>
      )}
      <section class="fe-main">
        <EditorTabs store={store} tabs={tabs} activeId={store.activeId.value} />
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
          {tab?.dirty && (
            <span class="fe-dirty" role="status" aria-label={t("filesUnsaved")} title={t("filesUnsaved")}>
              ●
            </span>
          )}
          {tab?.kind === "text" && <span class="fe-format">{(tab.format.eol === "\r\n" ? "CRLF" : "LF") + (tab.format.bom ? " · BOM" : "")}</span>}
          {tab && store.canOpenWithSystem && (
            <button type="button" class="fe-icon-button" title={t("filesShowInFolder")} aria-label={t("filesShowInFolder")} onClick={() => void store.openWithSystem(tab.path, "reveal")}>
              <FolderOpen size={16} aria-hidden />
            </button>
          )}
          <DockSwitch docked={props.editorDock.docked} onSwitch={props.editorDock.setDocked} />
          <button type="button" class="fe-save" disabled={tab?.kind !== "text" || tab.saving} onClick={() => void store.save()}>
            <Save size={15} aria-hidden />
            {t("saveFile")}
          </button>
        </div>
        <EditorPane store={store} dark={props.dark} areaRef={area} onEditor={(made) => (editor.current = made)} />
        <StatusBar status={store.status.value} />
      </section>
      {props.quickOpen.value && (
        <QuickOpen paths={store.projectFiles.value} onOpen={(path) => void store.openFile(path)} onClose={() => (props.quickOpen.value = false)} />
      )}
      <FileQuestion question={store.question.value} />
    </div>
  );
}

/** Switches the editor between its place beside the chat and the panel over the page. */
function DockSwitch(props: { docked: boolean; onSwitch: (docked: boolean) => void }) {
  const label = t(props.docked ? "editorUndock" : "editorDock");
  const Icon = props.docked ? PanelRightClose : PanelRightOpen;
  return (
    <button type="button" class="fe-icon-button" title={label} aria-label={label} aria-pressed={props.docked} onClick={() => props.onSwitch(!props.docked)}>
      <Icon size={16} aria-hidden />
    </button>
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
