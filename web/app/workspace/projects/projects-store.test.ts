import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clearToken, setToken } from "../../../lib/api.ts";
import { readStorage, removeStorage, writeStorage } from "../../../lib/storage/storage.ts";
import { CURRENT_PROJECT_KEY, LAST_PROJECTS_KEY } from "../../../lib/storage/keys.ts";
import { createProjectsStore, type ProjectItem } from "./projects-store.ts";
import { saveLastProjects } from "./last-projects.ts";

const project = (id: string): ProjectItem => ({ id, name: id, project_dir: "/workspace/" + id, folder_path: "", created_at: "" });

/** Answers GET /projects from a queue of responses (a thrown Error is a network failure). */
function serveProjects(...answers: (Response | Error)[]) {
  const fetch = vi.fn(async () => {
    const next = answers.shift() ?? new Response("[]");
    if (next instanceof Error) throw next;
    return next;
  });
  vi.stubGlobal("fetch", fetch);
  return fetch;
}
const list = (...ids: string[]) => new Response(JSON.stringify(ids.map(project)));

beforeEach(() => {
  setToken("tok");
  removeStorage(CURRENT_PROJECT_KEY);
  removeStorage(LAST_PROJECTS_KEY);
});
afterEach(() => {
  vi.unstubAllGlobals();
  clearToken();
});

describe("ProjectsStore", () => {
  it.each([
    ["keeps a stored id that is listed", "b", ["a", "b"], "b", "b"],
    ["replaces a stored id that is gone with the first project", "gone", ["a", "b"], "a", "a"],
    ["takes the first project without a stored id", null, ["a"], "a", "a"],
    ["leaves the stored id alone when the list is empty", "kept", [], null, "kept"],
  ])("%s", async (_, stored, ids, current, storedAfter) => {
    if (stored) writeStorage(CURRENT_PROJECT_KEY, stored);
    serveProjects(list(...ids));
    const store = createProjectsStore({ autoLoad: false });
    await store.load();
    expect([store.status.value, store.current.value?.id ?? null, readStorage(CURRENT_PROJECT_KEY)]).toEqual([
      "done",
      current,
      storedAfter,
    ]);
  });

  it("does nothing without a session", async () => {
    clearToken();
    const fetch = serveProjects();
    const store = createProjectsStore({ autoLoad: false });
    await store.load();
    expect([store.status.value, fetch.mock.calls.length]).toEqual(["idle", 0]);
  });

  it("reports a failed load as an error and keeps the old list", async () => {
    serveProjects(list("a"), new Response('{"detail":"boom"}', { status: 500 }), new TypeError("Failed to fetch"));
    const store = createProjectsStore({ autoLoad: false });
    await store.load();
    await store.load();
    expect([store.status.value, store.projects.value.length]).toEqual(["error", 1]);
    await store.load();
    expect(store.status.value).toBe("error");
  });

  it("lets only the newest of two overlapping loads write", async () => {
    let first!: (r: Response) => void;
    vi.stubGlobal(
      "fetch",
      vi
        .fn()
        .mockImplementationOnce(() => new Promise<Response>((resolve) => (first = resolve)))
        .mockImplementationOnce(async () => list("new")),
    );
    const store = createProjectsStore({ autoLoad: false });
    const older = store.load();
    await store.load();
    first(list("old"));
    await older;
    expect(store.projects.value.map((p) => p.id)).toEqual(["new"]);
  });

  it("treats a rejected session as done with the old list: the service client has already ended it", async () => {
    serveProjects(list("a"), new Response('{"detail":"no"}', { status: 401 }));
    const store = createProjectsStore({ autoLoad: false });
    await store.load();
    await store.load();
    expect([store.status.value, store.projects.value.length]).toEqual(["done", 1]);
  });

  it("drops an answer that arrives after the page went away", async () => {
    let answer!: (r: Response) => void;
    vi.stubGlobal("fetch", vi.fn(() => new Promise<Response>((resolve) => (answer = resolve))));
    const store = createProjectsStore({ autoLoad: false });
    const loading = store.load();
    store.dispose();
    answer(list("a"));
    await loading;
    expect([store.status.value, store.projects.value]).toEqual(["loading", []]);
  });

  it("adds a new current project at the front once, and remembers it", async () => {
    serveProjects(list("a"));
    const store = createProjectsStore({ autoLoad: false });
    await store.load();
    store.setCurrent(project("fresh"));
    store.setCurrent(project("fresh"));
    expect(store.projects.value.map((p) => p.id)).toEqual(["fresh", "a"]);
    expect([store.current.value?.id, readStorage(CURRENT_PROJECT_KEY)]).toEqual(["fresh", "fresh"]);
  });

  describe("the last session's list", () => {
    /** The service never answers, so only what the store drew from storage is on screen. */
    const silentService = () => vi.stubGlobal("fetch", vi.fn(() => new Promise<Response>(() => {})));

    it("draws at once, stays done while the service is asked, and gives way to its answer", async () => {
      saveLastProjects("tok", [project("a"), project("b")]);
      writeStorage(CURRENT_PROJECT_KEY, "b");
      let answer!: (response: Response) => void;
      vi.stubGlobal("fetch", vi.fn(() => new Promise<Response>((done) => (answer = done))));
      const store = createProjectsStore();
      expect([store.status.value, store.current.value?.name]).toEqual(["done", "b"]);
      await vi.waitFor(() => expect(answer).toBeDefined());
      expect(store.status.value).toBe("done");
      answer(list("c", "b", "d"));
      await vi.waitFor(() => expect(store.projects.value.map((p) => p.id)).toEqual(["c", "b", "d"]));
      // The next start draws what the service said last.
      silentService();
      expect(createProjectsStore().projects.value.map((p) => p.id)).toEqual(["c", "b", "d"]);
    });

    it.each([
      { name: "saved in another session", save: () => saveLastProjects("someone else's token", [project("theirs")]) },
      { name: "unreadable", save: () => writeStorage(LAST_PROJECTS_KEY, '{"session":1,"projects":[{"id":5}]}') },
      { name: "forgotten at sign-out", save: () => { saveLastProjects("tok", [project("a")]); createProjectsStore({ autoLoad: false }).clear(); } },
    ])("is not drawn when $name", ({ save }) => {
      save();
      silentService();
      const store = createProjectsStore();
      expect([store.status.value, store.projects.value]).toEqual(["loading", []]);
    });
  });
});
