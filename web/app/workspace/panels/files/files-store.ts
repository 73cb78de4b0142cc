/**
 * The editor panel's state and commands, made afresh each time the panel opens: where the files
 * are, the tree (folders loaded as they open), the open tabs with their unsaved changes, the
 * questions the panel asks before anything typed could be lost, the status line, the inline AI
 * edit and the knowledge-base indexing.
 *
 * Nothing typed is dropped without the person's word: closing a changed tab or the panel asks
 * Save / Don't save / Cancel, a save over a file changed on disk asks overwrite / reload /
 * compare, and switching projects keeps the other project's tabs (text and undo history) until
 * the panel closes. Each project's open tabs are remembered for the next opening.
 */
import { batch, signal } from "@preact/signals";
import { api } from "../../../../lib/api.ts";
import { AgentHttpError } from "../../../../lib/agent.ts";
import { errorKey, errorMessage, isSentence, serviceSentence } from "../../../../lib/error-message.ts";
import { formatNumber } from "../../../../lib/format.ts";
import { intlLocale, type DictKey } from "../../../../lib/i18n/index.ts";
import { readStorageList, writeStorage } from "../../../../lib/storage/storage.ts";
import { EDITOR_TABS_PREFIX } from "../../../../lib/storage/keys.ts";
import { FileSourceError, type FilePlace, type FileSource, type SearchAnswer, type SearchOptions, type SystemOpenAction, type TreeEntry } from "./file-source.ts";
import { MAX_DRAFT_CHARS, readDrafts, writeDrafts, type Draft } from "./drafts.ts";
import { isIndexableFolder } from "./project-paths.ts";
import { detectIndent, joinFormat, type TextFormat } from "./text-format.ts";
import { isInside, sortEntries, type FolderState } from "./tree-rows.ts";

/** How a status line begins: a tick, a warning or the knowledge base's mark. */
export type StatusTone = "ok" | "warn" | "index";

/** The status line: a dictionary text (when any) followed by a literal suffix. */
export interface StatusLine {
  tone: StatusTone;
  key: DictKey | null;
  suffix: string;
}

/** The inline AI edit box: the selection it was opened on and where it is drawn. */
export interface InlineBox {
  from: number;
  to: number;
  text: string;
  left: number;
  top: number;
}

export type TabKind = "loading" | "text" | "binary" | "too_large" | "error";

/** One open file. The text itself lives in the code editor, one document per tab. */
export interface Tab {
  /** Stable for the tab's life, also across a rename. */
  id: string;
  /** Which project's files (the place's key). */
  place: string;
  path: string;
  kind: TabKind;
  /** The text the editor's document starts from; a new `version` starts it again. */
  text: string;
  version: number;
  format: TextFormat;
  /** The hash of the file as last read or saved; null for a file not on disk. */
  sha256: string | null;
  indent: string | null;
  size: number | null;
  dirty: boolean;
  saving: boolean;
  /** Why the file could not be read (kind "error"). */
  error: SourceErrorText | null;
  /** A line to bring into view once the tab shows (from search). */
  line: number | null;
}

/** An error text for the panel: a dictionary key and the reason after it. */
export interface SourceErrorText {
  key: DictKey;
  detail: string;
}

export type UnsavedAnswer = "save" | "discard" | "cancel";
export type ConflictAnswer = "overwrite" | "reload" | "compare" | "cancel";

export type Question =
  | { kind: "unsaved"; paths: string[]; answer(choice: UnsavedAnswer): void }
  | { kind: "conflict"; path: string; answer(choice: ConflictAnswer): void }
  | { kind: "delete"; path: string; type: "file" | "dir"; unsaved: boolean; answer(yes: boolean): void }
  | { kind: "name"; mode: "file" | "dir" | "rename"; folder: string; initial: string; answer(name: string | null): void };

/** The side-by-side view of a conflicted save: the file on disk and the editor's text. */
export interface Comparison {
  tabId: string;
  path: string;
  disk: string;
  mine: string;
}

/** What the store asks of the code editor. */
export interface EditorSurface {
  /** The current text of a tab the editor has shown, null for one it never showed. */
  textOf(tabId: string): string | null;
  /** The length of that text, known without serialising the document. */
  lengthOf(tabId: string): number | null;
  /** Forgets a closed tab's document. */
  dropTab(tabId: string): void;
  /** Replaces `from`..`to` of the shown document with `text` as one undoable change, selected. */
  replaceRange(from: number, to: number, text: string): void;
}

export interface FilesStoreOptions {
  desktop: boolean;
  /** The files of a project: its service folder ("" for none) and its local folder ("" for none). */
  sourceFor(projectFolder: string, localFolder: string): FileSource;
  /** The time a save is stamped with; the interface language's clock by default. */
  clock?: () => string;
}

/** Longest error message the status line repeats. */
const MESSAGE_LIMIT = 120;

/**
 * The reason the panel repeats after its own text: only a sentence the service or the local agent
 * wrote for people ("file system error: Permission denied"). Codes, bare statuses, the browser's
 * "Failed to fetch" and this program's own notes are left out ("" then); the text chosen by the
 * error's code says what failed.
 */
export function readableReason(error: unknown): string {
  const cause = error instanceof FileSourceError ? error.cause : error;
  if (cause instanceof AgentHttpError) return isSentence(cause.agentError) ? cause.agentError.trim().slice(0, MESSAGE_LIMIT) : "";
  return (serviceSentence(cause) ?? "").slice(0, MESSAGE_LIMIT);
}

/** How long typing rests before its unsaved text is kept in storage. */
export const DRAFT_DELAY_MS = 1000;
/**
 * Longest stretch of typing without a rest before its unsaved text is kept all the same: writing
 * waits for a pause, since serialising a large document between two keys would hold the next
 * frame back, but a crash during a long stretch of typing must not lose all of it.
 */
export const DRAFT_MAX_WAIT_MS = 10_000;

/** Most tabs of a project remembered for the next opening. */
const REMEMBERED_TABS = 20;

function defaultClock(): string {
  return new Date().toLocaleTimeString(intlLocale());
}

export function placeKey(place: FilePlace): string {
  return place.kind + ":" + place.folder;
}

/** The dictionary text for a failed file call. */
export function errorText(error: unknown, fallback: DictKey): SourceErrorText {
  if (error instanceof FileSourceError) {
    const key: DictKey =
      error.code === "unavailable" ? "filesAgentUnavailable" : error.code === "not_found" ? "filesNotFound" : error.code === "exists" ? "filesExists" : error.code === "no_project" ? "indexNoProject" : fallback;
    return { key, detail: error.code === "failed" ? readableReason(error) : "" };
  }
  return { key: fallback, detail: readableReason(error) };
}

interface IndexAnswer {
  files?: unknown;
  chunks?: unknown;
}

const NO_FORMAT: TextFormat = { eol: "\n", bom: false };

export class FilesStore {
  readonly place = signal<FilePlace | null>(null);
  readonly treeShown = signal(true);
  readonly folders = signal<ReadonlyMap<string, FolderState>>(new Map());
  readonly expanded = signal<ReadonlySet<string>>(new Set());
  /** The tree row picked last (new files go next to it). */
  readonly selected = signal("");
  readonly tabs = signal<readonly Tab[]>([]);
  readonly activeId = signal<string | null>(null);
  readonly question = signal<Question | null>(null);
  readonly comparison = signal<Comparison | null>(null);
  /** The inline AI edit is under way. */
  readonly busy = signal(false);
  readonly status = signal<StatusLine | null>(null);
  readonly indexing = signal(false);
  readonly box = signal<InlineBox | null>(null);
  readonly instruction = signal("");
  /** Quick open's candidates: every file of the project, loaded on first use. */
  readonly projectFiles = signal<readonly string[] | null>(null);

  /** The code editor once it is drawn. */
  surface: EditorSurface | null = null;

  private projectFolder = "";
  private projectId = "";
  private source: FileSource | null = null;
  /** The source of every project with tabs, so a hidden project's tab can still be saved. */
  private readonly sources = new Map<string, FileSource>();
  private serial = 0;
  /** Bumped on each change of project, so answers for the previous one are dropped. */
  private generation = 0;
  private readonly checkedFolders = new Set<string>();
  /** The person opened a file in this project since it was shown. */
  private personOpened = false;
  /** The project id of every project shown, by place, for its tabs' drafts. */
  private readonly projectOfPlace = new Map<string, string>();
  private draftTimer: ReturnType<typeof setTimeout> | null = null;
  /** When the first change not yet kept in storage was typed. */
  private draftPendingSince = 0;
  private readonly collator = new Intl.Collator(intlLocale(), { numeric: true });
  private readonly clock: () => string;

  constructor(private readonly options: FilesStoreOptions) {
    this.clock = options.clock ?? defaultClock;
  }

  get activeTab(): Tab | null {
    const id = this.activeId.value;
    return this.tabs.value.find((tab) => tab.id === id) ?? null;
  }

  /** The path of the active tab, "" for none. */
  get activePath(): string {
    return this.activeTab?.path ?? "";
  }

  /** The tabs of the project on screen. */
  get placeTabs(): Tab[] {
    const key = this.source ? placeKey(this.source.place) : "";
    return this.tabs.value.filter((tab) => tab.place === key);
  }

  /** The project folder as the panel uses it ("/workspace" when the project names none). */
  get folder(): string {
    return this.projectFolder === "" ? "/workspace" : this.projectFolder;
  }

  /** The text of a tab now, in the editor's "\n" form. */
  textOf(tab: Tab): string {
    return this.surface?.textOf(tab.id) ?? tab.text;
  }

  // ----- the project ---------------------------------------------------------------------

  /**
   * Points the panel at a project. Its files are local when it has a local folder, else the
   * service's. Another project's tabs stay (hidden) with their unsaved text; this project's
   * tabs come back from the last time, or from storage after a reload.
   */
  setProject(projectFolder: string, localFolder: string, projectId: string): void {
    const source = this.options.sourceFor(projectFolder, localFolder);
    if (this.source && placeKey(source.place) === placeKey(this.source.place)) return;
    this.generation++;
    this.projectFolder = projectFolder;
    this.projectId = projectId;
    this.source = source;
    const key = placeKey(source.place);
    this.sources.set(key, source);
    this.personOpened = false;
    if (projectId) this.projectOfPlace.set(key, projectId);
    const kept = this.tabs.value.filter((tab) => tab.place === key);
    batch(() => {
      this.place.value = source.place;
      this.folders.value = new Map();
      this.expanded.value = new Set();
      this.selected.value = "";
      this.projectFiles.value = null;
      this.status.value = null;
      this.box.value = null;
      this.comparison.value = null;
      this.busy.value = false;
      this.activeId.value = kept[kept.length - 1]?.id ?? null;
    });
    void this.loadFolder("");
    this.restoring = kept.length === 0 ? this.restoreTabs() : Promise.resolve();
    if (!this.options.desktop) void this.autoIndex();
  }

  private restoring: Promise<void> = Promise.resolve();

  /** Settles once the tabs of last time are back, so an action on "the current file" finds it. */
  ready(): Promise<void> {
    return this.restoring;
  }

  private storageKey(): string | null {
    return this.projectId ? EDITOR_TABS_PREFIX + this.projectId : null;
  }

  /** Remembers this project's open tabs (the active one last) for the next opening. */
  private rememberTabs(): void {
    const key = this.storageKey();
    if (!key || !this.source) return;
    const tabs = this.placeTabs;
    const active = this.activeTab;
    const paths = tabs.filter((tab) => tab !== active).map((tab) => tab.path);
    if (active && active.place === placeKey(this.source.place)) paths.push(active.path);
    writeStorage(key, JSON.stringify(paths.slice(-REMEMBERED_TABS)));
  }

  /**
   * Opens the tabs of last time, each draft of unsaved text back in its tab. A file gone since is
   * not reopened, unless it has a draft: then the draft shows, and saving it asks first.
   */
  private async restoreTabs(): Promise<void> {
    const key = this.storageKey();
    if (!key) return;
    const drafts = new Map(readDrafts(this.projectId).map((draft) => [draft.path, draft]));
    const paths = readStorageList(key).filter((item): item is string => typeof item === "string" && item !== "");
    for (const path of drafts.keys()) if (!paths.includes(path)) paths.unshift(path);
    const generation = this.generation;
    const place = this.source ? placeKey(this.source.place) : "";
    let restored = false;
    for (const path of paths) {
      if (generation !== this.generation) return;
      const draft = drafts.get(path);
      await this.openFile(path, { quiet: true, keepOnFailure: draft !== undefined });
      const tab = this.tabs.value.find((item) => item.place === place && item.path === path);
      if (draft && tab && (tab.kind === "text" || tab.kind === "error")) {
        this.applyDraft(tab, draft);
        restored = true;
      }
    }
    if (restored && generation === this.generation) this.status.value = { tone: "warn", key: "filesDraftsRestored", suffix: "" };
  }

  private applyDraft(tab: Tab, draft: Draft): void {
    this.updateTab(tab.id, {
      kind: "text",
      text: draft.text,
      version: tab.version + 1,
      format: { eol: draft.eol, bom: draft.bom },
      // Tied to the file it was typed over: a file changed since makes the save ask.
      sha256: draft.sha256,
      indent: detectIndent(draft.text),
      dirty: true,
      error: null,
    });
  }

  /** Keeps the unsaved text of every changed tab in storage, and forgets that of the others. */
  flushDrafts(): void {
    if (this.draftTimer !== null) clearTimeout(this.draftTimer);
    this.draftTimer = null;
    for (const [place, projectId] of this.projectOfPlace) {
      const drafts = this.tabs.value
        // A text too long to keep is not serialised only to be left out.
        .filter((tab) => tab.place === place && tab.dirty && tab.kind === "text" && this.lengthOf(tab) <= MAX_DRAFT_CHARS)
        .map((tab) => ({ path: tab.path, text: this.textOf(tab), sha256: tab.sha256, eol: tab.format.eol, bom: tab.format.bom }));
      writeDrafts(projectId, drafts);
    }
  }

  /** The length of a tab's current text, in the editor's "\n" form. */
  private lengthOf(tab: Tab): number {
    return this.surface?.lengthOf(tab.id) ?? tab.text.length;
  }

  /** Keeps the unsaved text once typing rests, or once it went on for too long without a rest. */
  private scheduleDrafts(): void {
    const now = Date.now();
    if (this.draftTimer === null) this.draftPendingSince = now;
    else clearTimeout(this.draftTimer);
    const wait = Math.min(DRAFT_DELAY_MS, Math.max(0, this.draftPendingSince + DRAFT_MAX_WAIT_MS - now));
    this.draftTimer = setTimeout(() => this.flushDrafts(), wait);
  }

  /** The panel is going: what is pending is written, and the timer stops. */
  dispose(): void {
    this.flushDrafts();
  }

  // ----- the tree --------------------------------------------------------------------------

  private setFolder(path: string, state: FolderState): void {
    const next = new Map(this.folders.value);
    next.set(path, state);
    this.folders.value = next;
  }

  /** Lists one folder ("" for the top); a failure shows the folder as empty and marked. */
  async loadFolder(path: string): Promise<void> {
    const source = this.source;
    if (!source) return;
    const generation = this.generation;
    const before = this.folders.value.get(path);
    this.setFolder(path, { entries: before?.entries ?? [], loading: true, failed: false, truncated: false });
    try {
      const { entries, truncated } = await source.listFolder(path);
      if (generation !== this.generation) return;
      this.setFolder(path, { entries: sortEntries(entries, this.collator), loading: false, failed: false, truncated });
    } catch {
      if (generation !== this.generation) return;
      this.setFolder(path, { entries: [], loading: false, failed: true, truncated: false });
    }
  }

  toggleFolder(path: string): void {
    const next = new Set(this.expanded.value);
    this.selected.value = path;
    if (next.delete(path)) {
      this.expanded.value = next;
      return;
    }
    next.add(path);
    this.expanded.value = next;
    if (!this.folders.value.has(path)) void this.loadFolder(path);
  }

  /** Loads every folder on screen again, keeping which are open. */
  async refresh(): Promise<void> {
    this.projectFiles.value = null;
    const open = ["", ...[...this.expanded.value]];
    await Promise.all(open.map((path) => this.loadFolder(path)));
  }

  toggleTree(): void {
    this.treeShown.value = !this.treeShown.value;
  }

  /** Quick open's candidates, loaded once per opening of the panel (and after changes). */
  async loadProjectFiles(): Promise<void> {
    const source = this.source;
    if (!source || this.projectFiles.value !== null) return;
    const generation = this.generation;
    try {
      const files = await source.projectFiles();
      if (generation === this.generation) this.projectFiles.value = files;
    } catch (error) {
      if (generation !== this.generation) return;
      this.projectFiles.value = [];
      const text = errorText(error, "filesListFailed");
      this.status.value = { tone: "warn", key: text.key, suffix: text.detail ? ": " + text.detail : "" };
    }
  }

  // ----- tabs ------------------------------------------------------------------------------

  private updateTab(id: string, change: Partial<Tab>): void {
    this.tabs.value = this.tabs.value.map((tab) => (tab.id === id ? { ...tab, ...change } : tab));
  }

  private findTab(id: string): Tab | null {
    return this.tabs.value.find((tab) => tab.id === id) ?? null;
  }

  activate(id: string): void {
    if (!this.findTab(id)) return;
    this.activeId.value = id;
    this.box.value = null;
    this.rememberTabs();
  }

  /**
   * Opens a file in a tab (or shows its tab when it is open), at `line` when given. The tab
   * shows the text only when it was read whole; a binary or large file shows a notice, and a
   * failed read an error with the reason. `quiet` (restoring tabs) opens nothing that fails.
   */
  async openFile(path: string, options: { line?: number; quiet?: boolean; keepOnFailure?: boolean } = {}): Promise<void> {
    const source = this.source;
    if (!source || path === "") return;
    const place = placeKey(source.place);
    const existing = this.tabs.value.find((tab) => tab.place === place && tab.path === path);
    if (!options.quiet) this.personOpened = true;
    if (existing) {
      if (options.line) this.updateTab(existing.id, { line: options.line });
      if (!options.quiet) this.activate(existing.id);
      return;
    }
    const tab: Tab = {
      id: "tab-" + ++this.serial,
      place,
      path,
      kind: "loading",
      text: "",
      version: 0,
      format: NO_FORMAT,
      sha256: null,
      indent: null,
      size: null,
      dirty: false,
      saving: false,
      error: null,
      line: options.line ?? null,
    };
    batch(() => {
      this.tabs.value = [...this.tabs.value, tab];
      // Tabs coming back from the last time do not take the screen from a file the person opened.
      if (!options.quiet || !this.personOpened) this.activeId.value = tab.id;
      this.status.value = null;
      this.box.value = null;
    });
    await this.readInto(tab.id, source, options.quiet === true && !options.keepOnFailure);
    this.rememberTabs();
  }

  /**
   * Opens the file the shell asked for a moment after the panel appeared (the chat's editor
   * command). A file the person picked meanwhile keeps the screen; the asked-for one opens beside it.
   */
  openForShell(path: string): Promise<void> {
    return this.openFile(path, { quiet: this.personOpened, keepOnFailure: true });
  }

  /** Reads a tab's file into it (opening, or reloading from disk). */
  private async readInto(id: string, source: FileSource, quiet: boolean): Promise<void> {
    const tab = this.findTab(id);
    if (!tab) return;
    let size: number | null = null;
    const parent = tab.path.includes("/") ? tab.path.slice(0, tab.path.lastIndexOf("/")) : "";
    size = this.folders.value.get(parent)?.entries.find((entry) => entry.path === tab.path)?.size ?? null;
    try {
      const read = await source.read(tab.path, size ?? undefined);
      if (!this.findTab(id)) return;
      if (read.kind === "text") {
        this.updateTab(id, {
          kind: "text",
          text: read.text,
          version: (this.findTab(id)?.version ?? 0) + 1,
          format: read.format,
          sha256: read.sha256,
          indent: detectIndent(read.text),
          dirty: false,
          error: null,
        });
      } else {
        this.updateTab(id, { kind: read.kind, size: read.size, error: null });
      }
    } catch (error) {
      if (!this.findTab(id)) return;
      if (quiet) {
        this.dropTabNow(id);
        return;
      }
      this.updateTab(id, { kind: "error", error: errorText(error, "editorOpenFailed") });
    }
  }

  /** Reads the tab's file again, dropping its unsaved text (after the person chose so). */
  async reload(id: string): Promise<void> {
    const tab = this.findTab(id);
    const source = tab && this.sources.get(tab.place);
    if (!tab || !source) return;
    this.updateTab(id, { kind: tab.kind === "text" ? "text" : "loading" });
    await this.readInto(id, source, false);
    this.comparison.value = null;
  }

  /** The line a tab wanted shown has been shown. */
  lineShown(id: string): void {
    if (this.findTab(id)?.line != null) this.updateTab(id, { line: null });
  }

  /** The editor's text of a tab changed. */
  edited(id: string): void {
    const tab = this.findTab(id);
    if (tab && !tab.dirty) this.updateTab(id, { dirty: true });
    this.scheduleDrafts();
  }

  private dropTabNow(id: string): void {
    const tabs = this.tabs.value;
    const index = tabs.findIndex((tab) => tab.id === id);
    if (index < 0) return;
    const closing = tabs[index]!;
    const rest = tabs.filter((tab) => tab.id !== id);
    batch(() => {
      this.tabs.value = rest;
      if (this.activeId.value === id) {
        const same = rest.filter((tab) => tab.place === closing.place);
        const next = same[Math.min(index, same.length - 1)] ?? same[same.length - 1] ?? null;
        this.activeId.value = next?.id ?? null;
      }
    });
    this.surface?.dropTab(id);
    this.rememberTabs();
    if (closing.dirty) this.flushDrafts();
  }

  private ask<T>(make: (answer: (value: T) => void) => Question): Promise<T> {
    return new Promise<T>((resolve) => {
      const question = make((value) => {
        if (this.question.peek() === question) this.question.value = null;
        resolve(value);
      });
      this.question.value = question;
    });
  }

  /** Closes a tab; a changed one first asks Save / Don't save / Cancel. */
  async closeTab(id: string): Promise<boolean> {
    const tab = this.findTab(id);
    if (!tab) return true;
    if (tab.dirty) {
      const choice = await this.ask<UnsavedAnswer>((answer) => ({ kind: "unsaved", paths: [tab.path], answer }));
      if (choice === "cancel") return false;
      if (choice === "save" && !(await this.save(id))) return false;
    }
    this.dropTabNow(id);
    return true;
  }

  /** The tabs with unsaved text, of every project the panel has shown. */
  get dirtyTabs(): Tab[] {
    return this.tabs.value.filter((tab) => tab.dirty);
  }

  /**
   * Whether the panel may close: true at once with nothing unsaved; otherwise after the person
   * chose to save everything (and every save went through) or to drop the changes.
   */
  async confirmClose(): Promise<boolean> {
    const dirty = this.dirtyTabs;
    if (dirty.length === 0) return true;
    const choice = await this.ask<UnsavedAnswer>((answer) => ({ kind: "unsaved", paths: dirty.map((tab) => tab.path), answer }));
    if (choice === "cancel") return false;
    if (choice === "discard") {
      // Dropped on the person's word: no draft of it comes back either.
      this.tabs.value = this.tabs.value.map((tab) => (tab.dirty ? { ...tab, dirty: false } : tab));
      this.flushDrafts();
      return true;
    }
    for (const tab of dirty) {
      if (!(await this.save(tab.id))) return false;
    }
    return true;
  }

  // ----- saving ----------------------------------------------------------------------------

  /**
   * Saves a tab in its file's own format, checked against the file as it was read. A file changed
   * on disk meanwhile asks what to do. True when the file now holds the tab's text.
   */
  async save(id: string | null = this.activeId.value, overwrite = false): Promise<boolean> {
    const tab = id ? this.findTab(id) : null;
    const source = tab && this.sources.get(tab.place);
    if (!tab || !source || tab.kind !== "text" || tab.saving) return false;
    const text = this.textOf(tab);
    this.updateTab(tab.id, { saving: true });
    try {
      const outcome = await source.save(tab.path, joinFormat(text, tab.format), overwrite ? undefined : tab.sha256);
      if (outcome.ok) {
        const now = this.findTab(tab.id);
        // Typing that went on during the save is not in the file yet.
        if (now) this.updateTab(tab.id, { sha256: outcome.sha256, dirty: this.textOf(now) !== text, saving: false });
        this.status.value = { tone: "ok", key: "saved", suffix: " · " + this.clock() };
        this.projectFiles.value = null;
        this.flushDrafts();
        return true;
      }
      this.updateTab(tab.id, { saving: false });
      const choice = await this.ask<ConflictAnswer>((answer) => ({ kind: "conflict", path: tab.path, answer }));
      if (choice === "overwrite") return this.save(tab.id, true);
      if (choice === "reload") await this.reload(tab.id);
      if (choice === "compare") await this.compare(tab.id);
      return false;
    } catch (error) {
      this.updateTab(tab.id, { saving: false });
      const problem = errorText(error, "editorSaveFailed");
      this.status.value = { tone: "warn", key: problem.key === "filesNotFound" ? "editorSaveFailed" : problem.key, suffix: problem.detail ? ": " + problem.detail : "" };
      return false;
    }
  }

  /** Shows the file on disk beside the tab's text. */
  async compare(id: string): Promise<void> {
    const tab = this.findTab(id);
    const source = tab && this.sources.get(tab.place);
    if (!tab || !source) return;
    try {
      const read = await source.read(tab.path);
      const disk = read.kind === "text" ? read.text : "";
      this.comparison.value = { tabId: id, path: tab.path, disk, mine: this.textOf(tab) };
    } catch {
      // Removed on disk: compared with nothing.
      this.comparison.value = { tabId: id, path: tab.path, disk: "", mine: this.textOf(tab) };
    }
  }

  closeComparison(): void {
    this.comparison.value = null;
  }

  // ----- file changes ----------------------------------------------------------------------

  private changeFailed(error: unknown): void {
    const problem = errorText(error, "filesChangeFailed");
    this.status.value = { tone: "warn", key: problem.key, suffix: problem.detail ? ": " + problem.detail : "" };
  }

  private joinPath(folder: string, name: string): string {
    return folder === "" ? name : folder + "/" + name;
  }

  /** Asks for a name and makes a new file (opened at once) or folder in `folder`. */
  async create(type: "file" | "dir", folder: string): Promise<void> {
    const source = this.source;
    if (!source) return;
    const name = await this.ask<string | null>((answer) => ({ kind: "name", mode: type, folder, initial: "", answer }));
    if (!name) return;
    const path = this.joinPath(folder, name);
    try {
      await source.create(path, type);
    } catch (error) {
      this.changeFailed(error);
      return;
    }
    this.projectFiles.value = null;
    // Every folder on the way opens, so the new entry is in sight (names may hold folders too).
    const parts = path.split("/");
    const folders = parts.slice(0, -1).map((_, i) => parts.slice(0, i + 1).join("/"));
    this.expanded.value = new Set([...this.expanded.value, ...folders]);
    this.selected.value = path;
    await Promise.all(["", ...folders].map((open) => this.loadFolder(open)));
    if (type === "file") await this.openFile(path);
  }

  /** Asks for a new name and renames the entry; its open tabs follow it. */
  async rename(path: string): Promise<void> {
    const source = this.source;
    if (!source) return;
    const slash = path.lastIndexOf("/");
    const folder = slash < 0 ? "" : path.slice(0, slash);
    const name = await this.ask<string | null>((answer) => ({ kind: "name", mode: "rename", folder, initial: path.slice(slash + 1), answer }));
    if (!name || name === path.slice(slash + 1)) return;
    const to = this.joinPath(folder, name);
    try {
      await source.rename(path, to);
    } catch (error) {
      this.changeFailed(error);
      return;
    }
    const place = placeKey(source.place);
    this.tabs.value = this.tabs.value.map((tab) => (tab.place === place && isInside(tab.path, path) ? { ...tab, path: to + tab.path.slice(path.length) } : tab));
    this.projectFiles.value = null;
    this.selected.value = to;
    this.rememberTabs();
    this.flushDrafts();
    const target = to.includes("/") ? to.slice(0, to.lastIndexOf("/")) : "";
    await Promise.all([...new Set([folder, target])].map((open) => this.loadFolder(open)));
  }

  /** Asks and deletes a file or a whole folder; its tabs close, unsaved text included. */
  async remove(path: string, type: "file" | "dir"): Promise<void> {
    const source = this.source;
    if (!source) return;
    const place = placeKey(source.place);
    const affected = this.tabs.value.filter((tab) => tab.place === place && isInside(tab.path, path));
    const yes = await this.ask<boolean>((answer) => ({ kind: "delete", path, type, unsaved: affected.some((tab) => tab.dirty), answer }));
    if (!yes) return;
    try {
      await source.remove(path);
    } catch (error) {
      this.changeFailed(error);
      return;
    }
    for (const tab of affected) this.dropTabNow(tab.id);
    this.projectFiles.value = null;
    const next = new Set([...this.expanded.value].filter((open) => !isInside(open, path)));
    this.expanded.value = next;
    await this.loadFolder(path.includes("/") ? path.slice(0, path.lastIndexOf("/")) : "");
  }

  // ----- the desktop's own handlers --------------------------------------------------------

  /** Whether the files can be handed to the desktop's own handlers (a local folder on the desktop). */
  get canOpenWithSystem(): boolean {
    return this.place.value?.kind === "local" && this.source?.openWithSystem !== undefined;
  }

  /**
   * Opens a file with the desktop's own handler, or shows the folder that holds it. The host's
   * reason stays in the log: the panel says in the person's language whether the file was refused
   * or the handler failed.
   */
  async openWithSystem(path: string, action: SystemOpenAction): Promise<void> {
    const source = this.source;
    if (!source?.openWithSystem) return;
    try {
      await source.openWithSystem(path, action);
    } catch (error) {
      console.warn("[quorix] opening with the system failed:", errorMessage(error));
      const refused = error instanceof FileSourceError && error.code === "refused";
      this.status.value = { tone: "warn", key: refused ? "filesOpenRefused" : "filesOpenFailed", suffix: "" };
    }
  }

  // ----- search ----------------------------------------------------------------------------

  /** Searches the project's files; raises with a text for the panel. */
  async search(query: string, options: SearchOptions): Promise<SearchAnswer> {
    const source = this.source;
    if (!source) return { files: [], matches: 0, truncated: false };
    return source.search(query, options);
  }

  // ----- the inline AI edit and the knowledge base -----------------------------------------

  openBox(box: InlineBox): void {
    batch(() => {
      this.box.value = box;
      this.instruction.value = "";
    });
  }

  closeBox(): void {
    this.box.value = null;
  }

  /**
   * Sends the selection and the instruction to the AI and puts its answer in place of the
   * selection as one change, so one undo takes it back. An empty answer only closes the box; a
   * failure keeps the box open with the reason on the status line.
   */
  async applyInlineEdit(): Promise<void> {
    const box = this.box.value;
    const instruction = this.instruction.value.trim();
    if (!box || instruction === "" || this.busy.value) return;
    const generation = this.generation;
    const tabId = this.activeId.value;
    batch(() => {
      this.busy.value = true;
      this.status.value = null;
    });
    try {
      const answer = await api.post<{ code?: unknown; model?: unknown }>("/workspace/inline-edit", {
        file_path: this.activePath,
        selected_code: box.text,
        instruction,
      });
      if (generation !== this.generation || tabId !== this.activeId.value) return;
      const code = (typeof answer?.code === "string" ? answer.code : "").replace(/\r\n/g, "\n");
      const surface = this.surface;
      if (surface && code !== "") {
        surface.replaceRange(box.from, box.to, code);
        const model = typeof answer?.model === "string" ? answer.model : "";
        this.status.value = { tone: "ok", key: "inlineApplied", suffix: " · " + model };
      }
      batch(() => {
        this.box.value = null;
        this.instruction.value = "";
      });
    } catch (error) {
      // The service's own sentence when it wrote one, else the text for what went wrong.
      const reason = readableReason(error);
      if (generation === this.generation) this.status.value = reason ? { tone: "warn", key: null, suffix: reason } : { tone: "warn", key: errorKey(error), suffix: "" };
    } finally {
      if (generation === this.generation) this.busy.value = false;
    }
  }

  /** Builds the project's knowledge base by hand (both settings). */
  async indexProject(): Promise<void> {
    if (this.indexing.value) return;
    if (!isIndexableFolder(this.projectFolder)) {
      this.status.value = { tone: "warn", key: "indexNoProject", suffix: "" };
      return;
    }
    const generation = this.generation;
    batch(() => {
      this.indexing.value = true;
      this.status.value = { tone: "index", key: null, suffix: "…" };
    });
    try {
      const answer = await api.post<IndexAnswer>("/projects/knowledge/index", { project_dir: this.projectFolder });
      if (generation === this.generation) this.status.value = indexedStatus(answer);
    } catch (error) {
      const reason = readableReason(error);
      if (generation === this.generation) this.status.value = { tone: "warn", key: "indexFailed", suffix: reason ? ": " + reason : "" };
    } finally {
      this.indexing.value = false;
    }
  }

  /**
   * In a browser each project folder is checked once per opening: when it has no knowledge base
   * yet, one is built. Failures stay silent, since the user did not ask for this.
   */
  private async autoIndex(): Promise<void> {
    const folder = this.projectFolder;
    if (!isIndexableFolder(folder) || this.checkedFolders.has(folder)) return;
    this.checkedFolders.add(folder);
    const generation = this.generation;
    let indexed: unknown;
    try {
      indexed = (await api.get<{ indexed?: unknown }>("/projects/knowledge/status?project_dir=" + encodeURIComponent(folder)))?.indexed;
    } catch {
      return;
    }
    if (indexed === true || generation !== this.generation || this.indexing.value) return;
    batch(() => {
      this.indexing.value = true;
      this.status.value = { tone: "index", key: "autoIndexing", suffix: "…" };
    });
    try {
      const answer = await api.post<IndexAnswer>("/projects/knowledge/index", { project_dir: folder });
      if (generation === this.generation) this.status.value = indexedStatus(answer);
    } catch {
      if (generation === this.generation) this.status.value = null;
    } finally {
      this.indexing.value = false;
    }
  }
}

function indexedStatus(answer: IndexAnswer | null | undefined): StatusLine {
  const count = (value: unknown) => formatNumber(typeof value === "number" ? value : 0);
  return { tone: "index", key: "indexed", suffix: " · " + count(answer?.files) + "→" + count(answer?.chunks) };
}

export type { TreeEntry };
