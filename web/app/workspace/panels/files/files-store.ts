/**
 * The editor panel's state and commands, made afresh each time the panel opens: the file list,
 * which folders are open, the open file and its unsaved state, the status line, the inline AI
 * edit box and the knowledge-base indexing. One busy flag keeps listing, opening, saving and the
 * AI edit from overlapping: while it is on, opening, saving and applying are refused, not queued.
 * Indexing has a flag of its own and may run beside them.
 */
import { batch, signal } from "@preact/signals";
import { api } from "../../../../lib/api.ts";
import { errorMessage } from "../../../../lib/error-message.ts";
import { formatNumber } from "../../../../lib/format.ts";
import { intlLocale, type DictKey } from "../../../../lib/i18n/index.ts";
import type { FileEntry } from "./file-entry.ts";
import type { FileSource } from "./file-source.ts";
import { topLevelFolders } from "./file-tree-model.ts";
import { effectiveProjectFolder, isIndexableFolder } from "./project-paths.ts";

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

/** The file the editor shows; a new `serial` means a fresh document (and a fresh undo history). */
export interface OpenDocument {
  path: string;
  content: string;
  serial: number;
}

/** What the store asks of the code editor when the AI's replacement arrives. */
export interface EditorSurface {
  /** Replaces `from`..`to` with `text` as one undoable change, selects it and scrolls to it. */
  replaceRange(from: number, to: number, text: string): void;
}

export interface FilesStoreOptions {
  desktop: boolean;
  /** The files of the given folders (project folder as the service names it, local folder or ""). */
  sourceFor(projectFolder: string, localFolder: string): FileSource;
  /** The time a save is stamped with; the interface language's clock by default. */
  clock?: () => string;
}

/** Longest error message the status line repeats. */
const MESSAGE_LIMIT = 120;

const cut = (error: unknown) => errorMessage(error).slice(0, MESSAGE_LIMIT);

function defaultClock(): string {
  return new Date().toLocaleTimeString(intlLocale());
}

interface IndexAnswer {
  files?: unknown;
  chunks?: unknown;
}

export class FilesStore {
  readonly entries = signal<readonly FileEntry[]>([]);
  readonly treeShown = signal(true);
  readonly expanded = signal<ReadonlySet<string>>(new Set());
  readonly activePath = signal("");
  readonly document = signal<OpenDocument | null>(null);
  readonly dirty = signal(false);
  readonly busy = signal(false);
  readonly status = signal<StatusLine | null>(null);
  readonly indexing = signal(false);
  readonly box = signal<InlineBox | null>(null);
  readonly instruction = signal("");

  /**
   * The text being edited, read from the editor only when it is needed: it changes with every
   * key, and copying a large file on each key would make typing lag.
   */
  private text: string | (() => string) = "";
  /** The code editor once it is drawn. */
  surface: EditorSurface | null = null;

  private projectFolder = "";
  private localFolder = "";
  private source: FileSource | null = null;
  /** Bumped on each change of folders, so an answer for the old folders is dropped. */
  private generation = 0;
  private serial = 0;
  private readonly checkedFolders = new Set<string>();
  /** A file asked for while the list was loading; it opens once the list is in. */
  private queuedOpen: string | null = null;
  private listing = false;
  private readonly clock: () => string;

  constructor(private readonly options: FilesStoreOptions) {
    this.clock = options.clock ?? defaultClock;
  }

  get buffer(): string {
    return typeof this.text === "string" ? this.text : this.text();
  }

  /** The project folder as the panel uses it ("/workspace" when the project names none). */
  get folder(): string {
    return effectiveProjectFolder(this.projectFolder);
  }

  /**
   * Points the panel at the project's folders. The first call and every change start over: no
   * file open, nothing unsaved, the list loaded again and, in a browser, the knowledge base
   * checked for the new folder.
   */
  setFolders(projectFolder: string, localFolder: string): void {
    if (this.source && projectFolder === this.projectFolder && localFolder === this.localFolder) return;
    this.generation++;
    this.projectFolder = projectFolder;
    this.localFolder = localFolder;
    this.source = this.options.sourceFor(this.folder, localFolder);
    this.text = "";
    this.queuedOpen = null;
    batch(() => {
      this.activePath.value = "";
      this.document.value = null;
      this.dirty.value = false;
      this.status.value = null;
      this.box.value = null;
      // A stale open, save or edit of the old folders must not keep the new ones busy.
      this.busy.value = false;
    });
    void this.loadList();
    if (!this.options.desktop) void this.autoIndex();
  }

  /** Loads the file list; any failure shows an empty list. */
  async loadList(): Promise<void> {
    const source = this.source;
    if (!source) return;
    const generation = this.generation;
    this.busy.value = true;
    this.listing = true;
    let entries: FileEntry[];
    try {
      entries = await source.list();
    } catch {
      entries = [];
    }
    if (generation === this.generation) this.listing = false;
    if (generation !== this.generation) return;
    batch(() => {
      this.entries.value = entries;
      if (this.expanded.value.size === 0) this.expanded.value = new Set(topLevelFolders(entries));
      this.busy.value = false;
    });
    const queued = this.queuedOpen;
    this.queuedOpen = null;
    if (queued !== null) await this.openFile(queued);
  }

  /**
   * Opens a file for the shell (the chat's editor command, the code generator): a file asked for
   * while the list is still loading waits for it instead of being refused.
   */
  openWhenListed(path: string): Promise<void> {
    if (this.listing) {
      this.queuedOpen = path;
      return Promise.resolve();
    }
    return this.openFile(path);
  }

  toggleFolder(path: string): void {
    const next = new Set(this.expanded.value);
    if (!next.delete(path)) next.add(path);
    this.expanded.value = next;
  }

  toggleTree(): void {
    this.treeShown.value = !this.treeShown.value;
  }

  /** Opens a file; refused with no path or while busy. The open file stays when reading fails. */
  async openFile(path: string): Promise<void> {
    const source = this.source;
    if (!source || path === "" || this.busy.value) return;
    const generation = this.generation;
    batch(() => {
      this.busy.value = true;
      this.status.value = null;
    });
    try {
      const content = await source.read(path);
      if (generation !== this.generation) return;
      this.text = content;
      batch(() => {
        this.activePath.value = path;
        this.document.value = { path, content, serial: ++this.serial };
        this.dirty.value = false;
        this.box.value = null;
      });
    } catch {
      if (generation === this.generation) this.status.value = { tone: "warn", key: "editorOpenFailed", suffix: "" };
    } finally {
      if (generation === this.generation) this.busy.value = false;
    }
  }

  /** The editor's text changed; `read` gives the new text. */
  edited(read: () => string): void {
    this.text = read;
    if (!this.dirty.peek()) this.dirty.value = true;
  }

  /** Saves the open file; refused with no file open or while busy. Unsaved changes stay on failure. */
  async save(): Promise<void> {
    const source = this.source;
    const path = this.activePath.value;
    if (!source || path === "" || this.busy.value) return;
    const generation = this.generation;
    const text = this.buffer;
    this.busy.value = true;
    try {
      await source.save(path, text);
      if (generation !== this.generation) return;
      batch(() => {
        // Typing that went on during the save is not in the file yet.
        this.dirty.value = this.buffer !== text;
        this.status.value = { tone: "ok", key: "saved", suffix: " · " + this.clock() };
      });
    } catch {
      if (generation === this.generation) this.status.value = { tone: "warn", key: "editorSaveFailed", suffix: "" };
    } finally {
      if (generation === this.generation) this.busy.value = false;
    }
  }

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
    batch(() => {
      this.busy.value = true;
      this.status.value = null;
    });
    try {
      const answer = await api.post<{ code?: unknown; model?: unknown }>("/workspace/inline-edit", {
        file_path: this.activePath.value,
        selected_code: box.text,
        instruction,
      });
      if (generation !== this.generation) return;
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
      if (generation === this.generation) this.status.value = { tone: "warn", key: null, suffix: cut(error) };
    } finally {
      if (generation === this.generation) this.busy.value = false;
    }
  }

  /** Builds the project's knowledge base by hand (both settings). */
  async indexProject(): Promise<void> {
    if (this.busy.value || this.indexing.value) return;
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
      if (generation === this.generation) this.status.value = { tone: "warn", key: "indexFailed", suffix: ": " + cut(error) };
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
