import { beforeEach, describe, expect, it, vi } from "vitest";
import { AgentHttpError } from "../../../../lib/agent.ts";
import { ApiError } from "../../../../lib/api.ts";
import { FileSourceError, type FileRead, type FileSource, type TreeEntry } from "./file-source.ts";
import { MAX_DRAFT_CHARS } from "./drafts.ts";
import { DRAFT_DELAY_MS, DRAFT_MAX_WAIT_MS, FilesStore, errorText, type ConflictAnswer, type EditorSurface, type UnsavedAnswer } from "./files-store.ts";

// The service (the inline edit and the knowledge base): each test says what GET and POST answer.
const service = vi.hoisted(() => ({
  get: vi.fn<(path: string) => Promise<unknown>>(),
  post: vi.fn<(path: string, body?: unknown) => Promise<unknown>>(),
}));
vi.mock("../../../../lib/api.ts", async (original) => ({
  ...(await original<typeof import("../../../../lib/api.ts")>()),
  api: { get: service.get, post: service.post },
}));

const TOP: TreeEntry[] = [
  { name: "src", path: "src", type: "dir" },
  { name: "README.md", path: "README.md", type: "file", size: 9 },
];

/** A project's files in memory: texts by path, in their own format on "disk". */
function fakeSource(folder: string, files: Record<string, string> = {}, overrides: Partial<FileSource> = {}) {
  const disk = new Map(Object.entries(files));
  const hash = (raw: string) => "h:" + raw;
  const source: FileSource & { disk: Map<string, string> } = {
    disk,
    place: { kind: "service", folder },
    listFolder: vi.fn(async (path: string) => ({ entries: path === "" ? TOP : [{ name: "main.py", path: "src/main.py", type: "file" as const }], truncated: false })),
    projectFiles: vi.fn(async () => [...disk.keys()]),
    read: vi.fn(async (path: string): Promise<FileRead> => {
      const raw = disk.get(path);
      if (raw === undefined) throw new FileSourceError("not_found", "gone");
      if (raw.includes("\0")) return { kind: "binary", size: raw.length };
      const bom = raw.startsWith("\ufeff");
      const body = bom ? raw.slice(1) : raw;
      return { kind: "text", text: body.replace(/\r\n/g, "\n"), format: { eol: body.includes("\r\n") ? "\r\n" : "\n", bom }, sha256: hash(raw) };
    }),
    save: vi.fn(async (path: string, raw: string, expected: string | null | undefined) => {
      const now = disk.has(path) ? hash(disk.get(path)!) : null;
      if (expected !== undefined && expected !== now) return { ok: false as const, sha256: now };
      disk.set(path, raw);
      return { ok: true as const, sha256: hash(raw) };
    }),
    search: vi.fn(async () => ({ files: [], matches: 0, truncated: false })),
    create: vi.fn(async () => undefined),
    rename: vi.fn(async (path: string, to: string) => {
      disk.set(to, disk.get(path)!);
      disk.delete(path);
    }),
    remove: vi.fn(async (path: string) => void disk.delete(path)),
    ...overrides,
  };
  return source;
}

/** The code editor's part: each tab's text, changed by the test as typing would. */
function fakeSurface(store: FilesStore) {
  const texts = new Map<string, string>();
  const surface: EditorSurface & { type(id: string, text: string): void } = {
    textOf: (id) => texts.get(id) ?? null,
    lengthOf: (id) => texts.get(id)?.length ?? null,
    dropTab: (id) => void texts.delete(id),
    replaceRange: vi.fn(),
    type(id, text) {
      texts.set(id, text);
      store.edited(id);
    },
  };
  store.surface = surface;
  return surface;
}

type Sources = Record<string, ReturnType<typeof fakeSource>>;

/** A store on the project `folder`, its top folder listed. */
async function openStore(options: { desktop?: boolean; folder?: string; sources?: Sources; projectId?: string } = {}) {
  const folder = options.folder ?? "/workspace/abc";
  const sources: Sources = options.sources ?? { [folder]: fakeSource(folder, { "src/main.py": "print(1)\n", "README.md": "# r\n" }) };
  const store = new FilesStore({ desktop: options.desktop ?? false, sourceFor: (projectFolder) => sources[projectFolder] ?? fakeSource(projectFolder), clock: () => "12:00:00" });
  const surface = fakeSurface(store);
  store.setProject(folder, "", options.projectId ?? "");
  await vi.waitFor(() => expect(store.folders.value.get("")?.loading).toBe(false));
  return { store, surface, source: sources[folder]!, sources };
}

/** Answers the next question the store asks with `answer`, once it is asked. */
async function answerNext<T extends UnsavedAnswer | ConflictAnswer | boolean | string | null>(store: FilesStore, answer: T) {
  await vi.waitFor(() => expect(store.question.value).not.toBeNull());
  (store.question.value as { answer(value: T): void }).answer(answer);
}

const settle = () => new Promise((done) => setTimeout(done, 0));

beforeEach(() => {
  service.get.mockReset();
  service.post.mockReset();
  service.get.mockResolvedValue({ indexed: true });
  localStorage.clear();
});

describe("reads and saves keep the file as it was", () => {
  it("saves a CR LF file with a byte-order mark in its own format, checked against the hash that was read", async () => {
    const folder = "/workspace/abc";
    const source = fakeSource(folder, { "win.txt": "\ufeffone\r\ntwo\r\n" });
    const { store, surface } = await openStore({ sources: { [folder]: source } });
    await store.openFile("win.txt");
    const tab = store.activeTab!;
    expect(tab.text).toBe("one\ntwo\n");
    surface.type(tab.id, "one\ntwo\nthree\n");
    expect(await store.save()).toBe(true);
    expect(source.save).toHaveBeenCalledWith("win.txt", "\ufeffone\r\ntwo\r\nthree\r\n", "h:\ufeffone\r\ntwo\r\n");
    expect(store.activeTab!.dirty).toBe(false);
    expect(store.status.value).toEqual({ tone: "ok", key: "saved", suffix: " · 12:00:00" });
  });

  it.each<{ what: string; files: Record<string, string>; kind: string }>([
    { what: "a missing file", files: {}, kind: "error" },
    { what: "a binary file", files: { "a.txt": "PNG\0" }, kind: "binary" },
  ])("opens $what as a notice, never as an empty text that Ctrl+S could write back", async ({ files, kind }) => {
    const folder = "/workspace/abc";
    const source = fakeSource(folder, files);
    const { store } = await openStore({ sources: { [folder]: source } });
    await store.openFile("a.txt");
    expect(store.activeTab!.kind).toBe(kind);
    expect(await store.save()).toBe(false);
    expect(source.save).not.toHaveBeenCalled();
  });

  it.each<[ConflictAnswer, string, boolean]>([
    ["overwrite", "mine\n", false],
    ["reload", "theirs\n", false],
    ["cancel", "theirs\n", true],
  ])("a file changed on disk since it was read asks first; %s", async (answer, onDisk, stillDirty) => {
    const { store, surface, source } = await openStore();
    await store.openFile("README.md");
    const id = store.activeId.value!;
    source.disk.set("README.md", "theirs\n");
    surface.type(id, "mine\n");
    const saving = store.save();
    await vi.waitFor(() => expect(store.question.value?.kind).toBe("conflict"));
    await answerNext(store, answer);
    await saving;
    await vi.waitFor(() => expect(store.activeTab?.kind).toBe("text"));
    expect(source.disk.get("README.md")).toBe(onDisk);
    expect(store.activeTab!.dirty).toBe(stillDirty);
    if (answer === "reload") expect(store.activeTab!.text).toBe("theirs\n");
  });

  it("compare shows the disk's text beside the unsaved one", async () => {
    const { store, surface, source } = await openStore();
    await store.openFile("README.md");
    source.disk.set("README.md", "theirs\n");
    surface.type(store.activeId.value!, "mine\n");
    const saving = store.save();
    await answerNext(store, "compare");
    await saving;
    expect(store.comparison.value).toMatchObject({ path: "README.md", disk: "theirs\n", mine: "mine\n" });
  });
});

describe("nothing typed is lost", () => {
  it("each tab keeps its own text when switching, and closing a changed one asks", async () => {
    const { store, surface, source } = await openStore();
    await store.openFile("README.md");
    const readme = store.activeId.value!;
    surface.type(readme, "# changed\n");
    await store.openFile("src/main.py");
    expect(store.placeTabs.map((tab) => [tab.path, tab.dirty])).toEqual([["README.md", true], ["src/main.py", false]]);
    expect(store.textOf(store.placeTabs[0]!)).toBe("# changed\n");

    const cancelled = store.closeTab(readme);
    await answerNext(store, "cancel");
    expect(await cancelled).toBe(false);
    expect(store.placeTabs).toHaveLength(2);

    const saved = store.closeTab(readme);
    await answerNext(store, "save");
    expect(await saved).toBe(true);
    expect(source.disk.get("README.md")).toBe("# changed\n");
    expect(store.placeTabs.map((tab) => tab.path)).toEqual(["src/main.py"]);
  });

  it("closing the panel asks about every changed tab of every project shown, and saves each to its own project", async () => {
    const a = fakeSource("/workspace/a", { "x.txt": "a\n" });
    const b = fakeSource("/workspace/b", { "y.txt": "b\n" });
    const { store, surface } = await openStore({ folder: "/workspace/a", sources: { "/workspace/a": a, "/workspace/b": b } });
    await store.openFile("x.txt");
    surface.type(store.activeId.value!, "a2\n");
    store.setProject("/workspace/b", "", "");
    expect(store.placeTabs).toEqual([]);
    await store.openFile("y.txt");
    surface.type(store.activeId.value!, "b2\n");

    const closing = store.confirmClose();
    await vi.waitFor(() => expect(store.question.value).toMatchObject({ kind: "unsaved", paths: ["x.txt", "y.txt"] }));
    await answerNext(store, "save");
    expect(await closing).toBe(true);
    expect([a.disk.get("x.txt"), b.disk.get("y.txt")]).toEqual(["a2\n", "b2\n"]);
  });

  it("a save that fails keeps the panel open and the text", async () => {
    const folder = "/workspace/abc";
    const full = new AgentHttpError("/save_file", 422, "file system error: No space left on device");
    const source = fakeSource(folder, { "a.txt": "a\n" }, { save: () => Promise.reject(new FileSourceError("failed", full.agentError, full)) });
    const { store, surface } = await openStore({ sources: { [folder]: source } });
    await store.openFile("a.txt");
    surface.type(store.activeId.value!, "b\n");
    const closing = store.confirmClose();
    await answerNext(store, "save");
    expect(await closing).toBe(false);
    expect(store.activeTab!.dirty).toBe(true);
    expect(store.status.value).toEqual({ tone: "warn", key: "editorSaveFailed", suffix: ": file system error: No space left on device" });
  });

  it("a project's tabs come back after a reload, the active one shown, files gone since left out", async () => {
    const first = await openStore({ projectId: "p1" });
    await first.store.openFile("src/main.py");
    await first.store.openFile("README.md");
    await first.store.openFile("gone.txt");
    first.store.activate(first.store.placeTabs[1]!.id);

    const again = await openStore({ projectId: "p1" });
    await vi.waitFor(() => expect(again.store.placeTabs.map((tab) => tab.path)).toEqual(["src/main.py", "README.md"]));
    expect(again.store.activePath).toBe("README.md");
  });
});

describe("drafts of unsaved text", () => {
  it("keeps typed text in storage once typing rests, and brings it back unsaved on the next opening, tied to the file it was typed over", async () => {
    const folder = "/workspace/abc";
    const source = fakeSource(folder, { "a.txt": "one\r\n" });
    const first = await openStore({ sources: { [folder]: source }, projectId: "p1" });
    await first.store.openFile("a.txt");
    first.surface.type(first.store.activeId.value!, "one\ntyped\n");
    await vi.waitFor(() => expect(localStorage.getItem("quorix_editor_drafts_p1")).not.toBeNull(), { timeout: 3000 });
    // The window goes without a question (the desktop closing it): nothing else is written.
    source.disk.set("a.txt", "changed meanwhile\r\n");

    const again = await openStore({ sources: { [folder]: source }, projectId: "p1" });
    await vi.waitFor(() => expect(again.store.activeTab?.dirty).toBe(true));
    expect(again.store.activeTab!.text).toBe("one\ntyped\n");
    expect(again.store.status.value?.key).toBe("filesDraftsRestored");
    const saving = again.store.save();
    await vi.waitFor(() => expect(again.store.question.value?.kind).toBe("conflict"));
    await answerNext(again.store, "overwrite");
    await saving;
    expect(source.disk.get("a.txt")).toBe("one\r\ntyped\r\n");
    expect(localStorage.getItem("quorix_editor_drafts_p1")).toBeNull();
  });

  it("forgets the draft when the person chose not to save", async () => {
    const first = await openStore({ projectId: "p2" });
    await first.store.openFile("README.md");
    first.surface.type(first.store.activeId.value!, "typed\n");
    first.store.flushDrafts();
    expect(localStorage.getItem("quorix_editor_drafts_p2")).not.toBeNull();
    const closing = first.store.confirmClose();
    await answerNext(first.store, "discard");
    expect(await closing).toBe(true);
    expect(localStorage.getItem("quorix_editor_drafts_p2")).toBeNull();
  });
});

describe("when drafts are written", () => {
  const storedText = (projectId: string) => {
    const raw = localStorage.getItem("quorix_editor_drafts_" + projectId);
    return raw === null ? null : (JSON.parse(raw) as { text: string }[])[0]?.text;
  };

  it("waits for typing to rest, but not longer than the longest wait during typing that never rests", async () => {
    const { store, surface } = await openStore({ projectId: "p3" });
    await store.openFile("README.md");
    const id = store.activeId.value!;
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    try {
      let typed = "";
      // A key every half second, never resting a whole second.
      for (let elapsed = 0; elapsed < DRAFT_MAX_WAIT_MS - 500; elapsed += 500) {
        typed += "x";
        surface.type(id, typed);
        vi.advanceTimersByTime(500);
      }
      expect(storedText("p3")).toBeNull();
      surface.type(id, typed + "y");
      vi.advanceTimersByTime(500);
      expect(storedText("p3")).toBe(typed + "y");

      surface.type(id, "rested");
      vi.advanceTimersByTime(DRAFT_DELAY_MS - 1);
      expect(storedText("p3")).toBe(typed + "y");
      vi.advanceTimersByTime(1);
      expect(storedText("p3")).toBe("rested");
    } finally {
      vi.useRealTimers();
    }
  });

  it("drops the older draft when the text grows past what storage keeps, so an outdated text never comes back", async () => {
    const { store, surface } = await openStore({ projectId: "p4" });
    await store.openFile("README.md");
    const id = store.activeId.value!;
    surface.type(id, "short\n");
    store.flushDrafts();
    expect(storedText("p4")).toBe("short\n");
    surface.type(id, "x".repeat(MAX_DRAFT_CHARS + 1));
    store.flushDrafts();
    expect(storedText("p4")).toBeNull();
  });
});

describe("the shell's file", () => {
  it("opens and shows the file the chat asked for, but never takes the screen from a file the person picked meanwhile", async () => {
    const { store } = await openStore();
    await store.openForShell("src/main.py");
    expect(store.activePath).toBe("src/main.py");
    await store.openFile("README.md");
    await store.openForShell("src/main.py");
    expect(store.activePath).toBe("README.md");
  });
});

describe("the tree and file changes", () => {
  it("loads a folder once when it is first opened and keeps the open ones on refresh", async () => {
    const { store, source } = await openStore();
    store.toggleFolder("src");
    await vi.waitFor(() => expect(store.folders.value.get("src")?.loading).toBe(false));
    store.toggleFolder("src");
    store.toggleFolder("src");
    expect(source.listFolder).toHaveBeenCalledTimes(2);
    await store.refresh();
    expect(vi.mocked(source.listFolder).mock.calls.map(([path]) => path)).toEqual(["", "src", "", "src"]);
  });

  it("a rename carries open tabs along; a delete asks, names lost changes, and closes them", async () => {
    const { store, surface, source } = await openStore();
    await store.openFile("src/main.py");
    const renaming = store.rename("src");
    await answerNext(store, "lib");
    await renaming;
    expect(source.rename).toHaveBeenCalledWith("src", "lib");
    expect(store.activePath).toBe("lib/main.py");

    surface.type(store.activeId.value!, "changed\n");
    const removing = store.remove("lib", "dir");
    await vi.waitFor(() => expect(store.question.value).toMatchObject({ kind: "delete", path: "lib", unsaved: true }));
    await answerNext(store, true);
    await removing;
    expect(source.remove).toHaveBeenCalledWith("lib");
    expect(store.placeTabs).toEqual([]);
  });

  it("a new file is made in the picked folder and opened", async () => {
    const { store, source } = await openStore();
    source.disk.set("src/new.ts", "");
    const creating = store.create("file", "src");
    await answerNext(store, "new.ts");
    await creating;
    expect(source.create).toHaveBeenCalledWith("src/new.ts", "file");
    expect(store.activePath).toBe("src/new.ts");
  });
});

describe("inline AI edit", () => {
  async function withBox() {
    const { store } = await openStore({ folder: "/workspace/abc" });
    await store.openFile("src/main.py");
    const surface: EditorSurface = { replaceRange: vi.fn(), textOf: () => null, dropTab: () => {}, lengthOf: () => null };
    store.surface = surface;
    store.openBox({ from: 4, to: 9, text: "greet", left: 8, top: 6 });
    store.instruction.value = "  rename greet to hello  ";
    return { store, surface };
  }

  it("sends the tree path, folds CR LF into LF and replaces the recorded range", async () => {
    const { store, surface } = await withBox();
    service.post.mockResolvedValueOnce({ code: "hello\r\nworld\r\n", model: "m1" });
    await store.applyInlineEdit();
    expect(service.post).toHaveBeenCalledWith("/workspace/inline-edit", {
      file_path: "src/main.py",
      selected_code: "greet",
      instruction: "rename greet to hello",
    });
    expect(surface.replaceRange).toHaveBeenCalledWith(4, 9, "hello\nworld\n");
    expect(store.status.value).toEqual({ tone: "ok", key: "inlineApplied", suffix: " · m1" });
    expect(store.box.value).toBeNull();
    expect(store.instruction.value).toBe("");
  });

  it("an empty answer closes the box and changes nothing", async () => {
    const { store, surface } = await withBox();
    service.post.mockResolvedValueOnce({ model: "m1" });
    await store.applyInlineEdit();
    expect(surface.replaceRange).not.toHaveBeenCalled();
    expect(store.box.value).toBeNull();
    expect(store.status.value).toBeNull();
  });

  it.each([
    { name: "the service's sentence, cut to 120 characters", error: new ApiError("word ".repeat(40), { status: 400 }), status: { key: null, suffix: "word ".repeat(24) } },
    { name: "a lost connection in words", error: new TypeError("Failed to fetch"), status: { key: "errNetwork", suffix: "" } },
    { name: "a failing service in words", error: new ApiError("HTTP 500", { status: 500 }), status: { key: "errServer", suffix: "" } },
    { name: "a service code in words", error: new ApiError("model_unavailable", { status: 400 }), status: { key: "errGeneral", suffix: "" } },
  ])("a failure keeps the box and shows $name", async ({ error, status }) => {
    const { store, surface } = await withBox();
    service.post.mockRejectedValueOnce(error);
    await store.applyInlineEdit();
    expect(surface.replaceRange).not.toHaveBeenCalled();
    expect(store.box.value).not.toBeNull();
    expect(store.status.value).toEqual({ tone: "warn", ...status });
  });

  it("a blank instruction sends nothing", async () => {
    const { store } = await withBox();
    store.instruction.value = "   ";
    await store.applyInlineEdit();
    expect(service.post).not.toHaveBeenCalled();
  });
});

describe("knowledge base", () => {
  it("in a browser builds it once for a project that has none, and reports the counts", async () => {
    service.get.mockResolvedValue({ indexed: false });
    service.post.mockResolvedValue({ files: 3, chunks: 7 });
    const { store } = await openStore({ folder: "/workspace/abc" });
    await vi.waitFor(() => expect(store.indexing.value).toBe(false));
    await vi.waitFor(() => expect(store.status.value).toEqual({ tone: "index", key: "indexed", suffix: " · 3→7" }));
    expect(service.get).toHaveBeenCalledWith("/projects/knowledge/status?project_dir=%2Fworkspace%2Fabc");
    expect(service.post).toHaveBeenCalledWith("/projects/knowledge/index", { project_dir: "/workspace/abc" });
  });

  it.each([
    { name: "an indexed project", desktop: false, folder: "/workspace/abc", indexed: true, asks: true },
    { name: "no project", desktop: false, folder: "", indexed: false, asks: false },
    { name: "the workspace root", desktop: false, folder: "/workspace", indexed: false, asks: false },
    { name: "the desktop", desktop: true, folder: "/home/me/app", indexed: false, asks: false },
  ])("is not built automatically for $name", async ({ desktop, folder, indexed, asks }) => {
    service.get.mockResolvedValue({ indexed });
    await openStore({ desktop, folder });
    await settle();
    expect(service.get).toHaveBeenCalledTimes(asks ? 1 : 0);
    expect(service.post).not.toHaveBeenCalled();
  });

  it.each(["", "/workspace"])("by hand with the folder '%s' asks for a project first", async (folder) => {
    const { store } = await openStore({ folder });
    await store.indexProject();
    expect(store.status.value).toEqual({ tone: "warn", key: "indexNoProject", suffix: "" });
    expect(service.post).not.toHaveBeenCalled();
  });

  it.each([
    { name: "names the service's reason", error: new ApiError("The folder no longer exists", { status: 404 }), suffix: ": The folder no longer exists" },
    { name: "says no browser words", error: new TypeError("Failed to fetch"), suffix: "" },
  ])("by hand on the desktop; a failure $name", async ({ error, suffix }) => {
    service.post.mockRejectedValueOnce(error);
    const { store } = await openStore({ desktop: true, folder: "/home/me/app" });
    await store.indexProject();
    expect(store.status.value).toEqual({ tone: "warn", key: "indexFailed", suffix });
    expect(store.indexing.value).toBe(false);
  });
});

describe("a failed file call's text", () => {
  const sentence = "file system error: Permission denied";
  it.each([
    { name: "the agent's sentence", error: new FileSourceError("failed", sentence, new AgentHttpError("/save_file", 422, sentence)), want: { key: "editorSaveFailed", detail: sentence } },
    { name: "an agent answer with no words", error: new FileSourceError("failed", "local agent /save_file: HTTP 500", new AgentHttpError("/save_file", 500, "")), want: { key: "editorSaveFailed", detail: "" } },
    { name: "an agent code", error: new FileSourceError("failed", "bad_path", new AgentHttpError("/save_file", 400, "bad_path")), want: { key: "editorSaveFailed", detail: "" } },
    { name: "the service's sentence", error: new FileSourceError("failed", "The folder is read-only", new ApiError("The folder is read-only", { status: 400 })), want: { key: "editorSaveFailed", detail: "The folder is read-only" } },
    { name: "a service code", error: new FileSourceError("failed", "internal_error", new ApiError("internal_error", { status: 500 })), want: { key: "editorSaveFailed", detail: "" } },
    { name: "the browser's lost connection", error: new FileSourceError("failed", "Failed to fetch"), want: { key: "editorSaveFailed", detail: "" } },
    { name: "a program's own note", error: new FileSourceError("failed", "malformed answer"), want: { key: "editorSaveFailed", detail: "" } },
    { name: "a missing file, by its code alone", error: new FileSourceError("not_found", "gone", new ApiError("File not found here", { status: 404 })), want: { key: "filesNotFound", detail: "" } },
    { name: "a thrown error of no file call", error: new Error("Cannot read properties of undefined"), want: { key: "editorSaveFailed", detail: "" } },
  ])("shows $name only where it is a sentence for people", ({ error, want }) => {
    expect(errorText(error, "editorSaveFailed")).toEqual(want);
  });
});
