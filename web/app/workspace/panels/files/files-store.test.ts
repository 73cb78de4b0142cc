import { beforeEach, describe, expect, it, vi } from "vitest";
import type { FileEntry } from "./file-entry.ts";
import type { FileSource } from "./file-source.ts";
import { FilesStore, type EditorSurface } from "./files-store.ts";

// The service: each test says what GET and POST answer, by path.
const service = vi.hoisted(() => ({
  get: vi.fn<(path: string) => Promise<unknown>>(),
  post: vi.fn<(path: string, body?: unknown) => Promise<unknown>>(),
}));
vi.mock("../../../../lib/api.ts", async (original) => ({
  ...(await original<typeof import("../../../../lib/api.ts")>()),
  api: { get: service.get, post: service.post },
}));

/** A promise the test settles by hand. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((done, fail) => ((resolve = done), (reject = fail)));
  return { promise, resolve, reject };
}

const ENTRIES: FileEntry[] = [
  { path: "src", type: "dir" },
  { path: "src/main.py", type: "file" },
  { path: "src/lib", type: "dir" },
  { path: "docs", type: "dir" },
];

function fakeSource(overrides: Partial<FileSource> = {}): FileSource {
  return {
    list: vi.fn(async () => ENTRIES),
    read: vi.fn(async (path: string) => "content of " + path),
    save: vi.fn(async () => undefined),
    ...overrides,
  };
}

/** A store on `folder` with its first list loaded. */
async function openStore(options: { source?: FileSource; desktop?: boolean; folder?: string } = {}) {
  const source = options.source ?? fakeSource();
  const sourceFor = vi.fn(() => source);
  const store = new FilesStore({ desktop: options.desktop ?? false, sourceFor, clock: () => "12:00:00" });
  store.setFolders(options.folder ?? "/workspace/abc", "");
  await vi.waitFor(() => expect(store.busy.value).toBe(false));
  return { store, source, sourceFor };
}

const settle = () => new Promise((done) => setTimeout(done, 0));

beforeEach(() => {
  service.get.mockReset();
  service.post.mockReset();
  service.get.mockResolvedValue({ indexed: true });
});

describe("file list and opening", () => {
  it("opens the top-level folders on the first load and keeps the user's choice on a reload", async () => {
    const { store } = await openStore();
    expect([...store.expanded.value].sort()).toEqual(["docs", "src"]);
    store.toggleFolder("src");
    await store.loadList();
    expect([...store.expanded.value]).toEqual(["docs"]);
  });

  it("a failing list is an empty list", async () => {
    const { store } = await openStore({ source: fakeSource({ list: () => Promise.reject(new Error("agent binding")) }) });
    expect(store.entries.value).toEqual([]);
  });

  it("refuses a second open while one runs, and keeps the open file when reading fails", async () => {
    const read = deferred<string>();
    const source = fakeSource();
    const { store } = await openStore({ source });
    await store.openFile("src/main.py");
    vi.mocked(source.read).mockReturnValueOnce(read.promise);
    const opening = store.openFile("README.md");
    await store.openFile("docs/other.md");
    expect(source.read).toHaveBeenCalledTimes(2);
    read.reject(new Error("404"));
    await opening;
    expect(store.activePath.value).toBe("src/main.py");
    expect(store.document.value?.content).toBe("content of src/main.py");
    expect(store.status.value).toEqual({ tone: "warn", key: "editorOpenFailed", suffix: "" });
  });

  it("a file asked for while the list loads opens once the list is in", async () => {
    const list = deferred<FileEntry[]>();
    const source = fakeSource({ list: () => list.promise });
    const store = new FilesStore({ desktop: false, sourceFor: () => source });
    store.setFolders("/workspace/abc", "");
    await store.openWhenListed("src/main.py");
    expect(source.read).not.toHaveBeenCalled();
    list.resolve(ENTRIES);
    await vi.waitFor(() => expect(store.activePath.value).toBe("src/main.py"));
  });

  it("a new project folder drops the open file and an answer still coming for the old folder", async () => {
    const oldList = deferred<FileEntry[]>();
    const oldSource = fakeSource({ list: () => oldList.promise });
    const newSource = fakeSource({ list: async () => [{ path: "new.py", type: "file" }] });
    const sources = [oldSource, newSource];
    const store = new FilesStore({ desktop: true, sourceFor: () => sources.shift()! });
    store.setFolders("/home/me/old", "/home/me/old");
    store.setFolders("/home/me/new", "/home/me/new");
    await vi.waitFor(() => expect(store.entries.value).toEqual([{ path: "new.py", type: "file" }]));
    oldList.resolve(ENTRIES);
    await settle();
    expect(store.entries.value).toEqual([{ path: "new.py", type: "file" }]);
    expect(store.activePath.value).toBe("");
  });
});

describe("saving", () => {
  it("Ctrl+S while a save runs does nothing; success clears the dirty flag and stamps the time", async () => {
    const saving = deferred<void>();
    const source = fakeSource({ save: vi.fn(() => saving.promise) });
    const { store } = await openStore({ source });
    await store.openFile("src/main.py");
    store.edited(() => "changed");
    const first = store.save();
    await store.save();
    expect(source.save).toHaveBeenCalledTimes(1);
    expect(source.save).toHaveBeenCalledWith("src/main.py", "changed");
    saving.resolve();
    await first;
    expect(store.dirty.value).toBe(false);
    expect(store.status.value).toEqual({ tone: "ok", key: "saved", suffix: " · 12:00:00" });
  });

  it("a failed save keeps the changes and says so", async () => {
    const { store } = await openStore({ source: fakeSource({ save: () => Promise.reject(new Error("disk full")) }) });
    await store.openFile("src/main.py");
    store.edited(() => "changed");
    await store.save();
    expect(store.dirty.value).toBe(true);
    expect(store.buffer).toBe("changed");
    expect(store.status.value).toEqual({ tone: "warn", key: "editorSaveFailed", suffix: "" });
  });

  it("does nothing with no file open", async () => {
    const { store, source } = await openStore();
    await store.save();
    expect(source.save).not.toHaveBeenCalled();
  });
});

describe("inline AI edit", () => {
  async function withBox() {
    const { store } = await openStore({ folder: "/workspace/abc" });
    await store.openFile("src/main.py");
    const surface: EditorSurface = { replaceRange: vi.fn() };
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

  it("a failure keeps the box and shows the message cut to 120 characters", async () => {
    const { store, surface } = await withBox();
    service.post.mockRejectedValueOnce(new Error("x".repeat(200)));
    await store.applyInlineEdit();
    expect(surface.replaceRange).not.toHaveBeenCalled();
    expect(store.box.value).not.toBeNull();
    expect(store.status.value).toEqual({ tone: "warn", key: null, suffix: "x".repeat(120) });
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

  it("by hand on the desktop; a failure names the reason", async () => {
    service.post.mockRejectedValueOnce(new Error("no such folder"));
    const { store } = await openStore({ desktop: true, folder: "/home/me/app" });
    await store.indexProject();
    expect(store.status.value).toEqual({ tone: "warn", key: "indexFailed", suffix: ": no such folder" });
    expect(store.indexing.value).toBe(false);
  });
});
