import { afterEach, describe, expect, it, vi } from "vitest";
import { localFileSource, type FileSource } from "./file-source.ts";
import { FilesStore } from "./files-store.ts";

const invoke = vi.fn();

afterEach(() => {
  invoke.mockReset();
  delete window.__QUORIX__;
});

/** A store on a local folder whose handing-over goes to the page bridge; its tree is empty. */
function localStore(folder: string) {
  window.__QUORIX__ = { invoke, listen: () => () => {} } as never;
  const local = localFileSource(folder);
  const source = { ...local, listFolder: async () => ({ entries: [], truncated: false }) } as FileSource;
  const store = new FilesStore({ desktop: true, sourceFor: () => source });
  store.setProject(folder, folder, "p1");
  return store;
}

describe("opening a file with the system", () => {
  it("asks the host for the file inside the project's own folder", async () => {
    invoke.mockResolvedValue(null);
    const store = localStore("/home/ann/shop");
    expect(store.canOpenWithSystem).toBe(true);
    await store.openWithSystem("img/logo.png", "open");
    await store.openWithSystem("img/logo.png", "reveal");
    expect(invoke.mock.calls).toEqual([
      ["open_local_path", { folder: "/home/ann/shop", path: "img/logo.png", action: "open" }],
      ["open_local_path", { folder: "/home/ann/shop", path: "img/logo.png", action: "reveal" }],
    ]);
    expect(store.status.value).toBeNull();
  });

  it.each([
    ["failed to open path: a program file is not opened", "filesOpenRefused"],
    ["failed to open path: the path leads out of the folder", "filesOpenRefused"],
    ["failed to open path: no application for image/png", "filesOpenFailed"],
    ["unknown command open_local_path", "filesOpenFailed"],
  ])("says %j in the person's language as %s, without the host's words", async (hostError, key) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    invoke.mockRejectedValue(hostError);
    const store = localStore("/home/ann/shop");
    await store.openWithSystem("run.sh", "open");
    expect(store.status.value).toEqual({ tone: "warn", key, suffix: "" });
  });

  it("is not offered for the service's files", () => {
    const store = new FilesStore({
      desktop: true,
      sourceFor: () => ({ place: { kind: "service", folder: "/workspace/shop" }, listFolder: async () => ({ entries: [], truncated: false }) }) as unknown as FileSource,
    });
    store.setProject("/workspace/shop", "", "p1");
    expect(store.canOpenWithSystem).toBe(false);
  });
});
