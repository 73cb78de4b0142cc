import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { computed, signal } from "@preact/signals";
import type { ActivityAnswer, ArchitectureSnapshot } from "@quorix/protocol";
import { ApiError } from "../../lib/api.ts";
import type { ProjectItem, ProjectsStore, ProjectsStatus } from "../workspace/projects/index.ts";
import { ACTIVITY_POLL_MS, FLASH_MS, createMapStore, type MapStore } from "./map-store.ts";
import { dir, file, snapshotOf } from "./layout.testing.ts";

function project(id: string): ProjectItem {
  return { id, name: "P " + id, project_dir: "/workspace/" + id, folder_path: "", created_at: "" };
}

function fakeProjects(first: ProjectItem | null) {
  const projects = signal<readonly ProjectItem[]>(first ? [first] : []);
  const currentId = signal<string | null>(first?.id ?? null);
  const status = signal<ProjectsStatus>("done");
  const store: ProjectsStore = {
    projects, currentId, status,
    current: computed(() => projects.value.find((p) => p.id === currentId.value) ?? null),
    load: async () => {},
    setCurrent: (p) => {
      if (!projects.peek().some((q) => q.id === p.id)) projects.value = [p, ...projects.peek()];
      currentId.value = p.id;
    },
    clear: () => {},
    dispose: () => {},
  };
  return store;
}

/** A service that answers from queues and records every path asked for. */
function fakeService() {
  const calls: string[] = [];
  const snapshots: (ArchitectureSnapshot | Error)[] = [];
  const activity: ActivityAnswer[] = [];
  const get = async <T,>(path: string): Promise<T> => {
    calls.push(path);
    if (path.includes("/architecture")) {
      const next = snapshots.length > 1 ? snapshots.shift()! : snapshots[0]!;
      if (next instanceof Error) throw next;
      return structuredClone(next) as T;
    }
    return (activity.shift() ?? { events: [], last_id: Number(/since_id=(\d+)/.exec(path)![1]) }) as T;
  };
  return { calls, snapshots, activity, get };
}

const tree = (status: "progress" | "done") => snapshotOf({ children: [dir("src", [file("src/a.ts", 10, status), file("src/b.ts", 10, "done")])] });
const settle = () => vi.advanceTimersByTimeAsync(0);

let store: MapStore | null = null;
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  store?.dispose();
  store = null;
  vi.useRealTimers();
});

describe("map store", () => {
  it("shows empty without a project, local for a 400 and error for other failures, and retries without refresh", async () => {
    store = createMapStore({ projects: fakeProjects(null), get: fakeService().get });
    expect(store.shown.value).toBe("empty");
    store.dispose();

    // The list of projects itself could not be read: an error whose retry reads the list again.
    const unlisted = fakeProjects(null);
    const writable = unlisted as unknown as { [K in "projects" | "currentId" | "status"]: { value: ProjectsStore[K]["value"] } };
    writable.status.value = "error";
    unlisted.load = vi.fn(async () => {
      writable.projects.value = [project("p1")];
      writable.currentId.value = "p1";
      writable.status.value = "done";
    });
    const late = fakeService();
    late.snapshots.push(tree("done"));
    store = createMapStore({ projects: unlisted, get: late.get });
    expect(store.shown.value).toBe("error");
    store.retry();
    await settle();
    expect(unlisted.load).toHaveBeenCalledTimes(1);
    expect(store.shown.value).toBe("ready");
    store.dispose();

    for (const [error, state] of [[new ApiError("local_project", { status: 400 }), "local"], [new ApiError("boom", { status: 500 }), "error"]] as const) {
      const service = fakeService();
      service.snapshots.push(error, tree("done"));
      store = createMapStore({ projects: fakeProjects(project("p1")), get: service.get });
      await settle();
      expect(store.shown.value).toBe(state);
      store.retry();
      await settle();
      expect(store.shown.value).toBe("ready");
      expect(service.calls.filter((c) => c.includes("architecture"))).toEqual(["/projects/p1/architecture", "/projects/p1/architecture"]);
      store.dispose();
    }
  });

  it("maps a project on this computer through the local loader, never asking the service for its tree", async () => {
    const service = fakeService();
    service.snapshots.push(tree("done"));
    const local = { ...project("l1"), project_dir: "/home/ann/shop" };
    const answers: (ArchitectureSnapshot | null | Error)[] = [tree("progress"), null, new Error("agent refused"), tree("done")];
    const asked: string[] = [];
    const loadLocal = async (item: ProjectItem) => {
      asked.push(item.project_dir);
      const next = answers.shift()!;
      if (next instanceof Error) throw next;
      return next;
    };
    const projects = fakeProjects(local);
    store = createMapStore({ projects, get: service.get, loadLocal });
    await settle();
    expect(store.shown.value).toBe("ready");
    expect(store.snapshot.value?.tree.children[0]?.children[0]?.status).toBe("progress");
    // No agent, or an agent that refuses: the plain "local" state, and a retry asks again.
    for (let i = 0; i < 2; i++) {
      store.retry();
      await settle();
      expect(store.shown.value).toBe("local");
    }
    store.refresh();
    await settle();
    expect(store.shown.value).toBe("ready");
    expect(asked).toEqual(["/home/ann/shop", "/home/ann/shop", "/home/ann/shop", "/home/ann/shop"]);
    expect(service.calls.filter((c) => c.includes("architecture"))).toEqual([]);
    // A server project beside it still comes from the service.
    projects.setCurrent(project("p2"));
    await settle();
    expect(store.shown.value).toBe("ready");
    expect(service.calls.filter((c) => c.includes("architecture"))).toEqual(["/projects/p2/architecture"]);
    expect(asked).toHaveLength(4);
  });

  it("polls with the cursor, puts new events first, and refreshes after a poll that brings a finished task", async () => {
    const service = fakeService();
    service.snapshots.push(tree("done"));
    service.activity.push(
      // The backlog of the first poll: a task finished before the page opened needs no refresh.
      { events: [{ id: 3, kind: "task_done", title: "T", created_at: "" }, { id: 5, kind: "patch_applied", title: "T", created_at: "" }], last_id: 7 },
      { events: [{ id: 9, kind: "task_completed", title: "T", created_at: "" }], last_id: 9 },
    );
    store = createMapStore({ projects: fakeProjects(project("p1")), get: service.get });
    await settle();
    expect(store.feed.value.map((e) => e.id)).toEqual([5, 3]);
    await vi.advanceTimersByTimeAsync(ACTIVITY_POLL_MS);
    expect(store.feed.value.map((e) => e.id)).toEqual([9, 5, 3]);
    // The refresh paused the poll; once ready again it resumed at once with the kept cursor.
    expect(service.calls).toEqual([
      "/projects/p1/architecture",
      "/projects/p1/activity?since_id=0",
      "/projects/p1/activity?since_id=7",
      "/projects/p1/architecture?refresh=true",
      "/projects/p1/activity?since_id=9",
    ]);
  });

  it("flashes the leaves whose status changed, but nothing for the first snapshot, and clears after 2.3 s", async () => {
    const service = fakeService();
    service.snapshots.push(tree("progress"), tree("done"));
    store = createMapStore({ projects: fakeProjects(project("p1")), get: service.get });
    await settle();
    expect(store.flashing.value.size).toBe(0);
    store.refresh();
    await settle();
    expect([...store.flashing.value]).toEqual(["src/a.ts"]);
    await vi.advanceTimersByTimeAsync(FLASH_MS);
    expect(store.flashing.value.size).toBe(0);
  });

  it("grows once per project, mode and replay; not on refresh; never with reduced motion", async () => {
    const service = fakeService();
    service.snapshots.push(tree("done"));
    const projects = fakeProjects(project("p1"));
    store = createMapStore({ projects, get: service.get });
    await settle();
    expect(store.animate.value).toBe(true);
    await vi.advanceTimersByTimeAsync(5000);
    expect(store.animate.value).toBe(false);

    store.refresh();
    await settle();
    expect(store.animate.value).toBe(false);
    store.replayGrowth();
    expect(store.animate.value).toBe(true);
    store.setMode("history");
    expect(store.animate.value).toBe(true);
    projects.setCurrent(project("p2"));
    await settle();
    expect(store.animate.value).toBe(true);
    store.dispose();

    store = createMapStore({ projects: fakeProjects(project("p1")), get: service.get, reducedMotion: () => true });
    await settle();
    expect(store.animate.value).toBe(false);
  });

  it("starts a changed project afresh: cursor, feed and flash memory", async () => {
    const service = fakeService();
    service.snapshots.push(tree("progress"), tree("done"));
    service.activity.push({ events: [{ id: 4, kind: "task_started", title: "T", created_at: "" }], last_id: 4 });
    const projects = fakeProjects(project("p1"));
    store = createMapStore({ projects, get: service.get });
    await settle();
    projects.setCurrent(project("p2"));
    await settle();
    expect(store.feed.value).toEqual([]);
    // The new project's first snapshot is compared with nothing.
    expect(store.flashing.value.size).toBe(0);
    expect(service.calls.slice(-2)).toEqual(["/projects/p2/architecture", "/projects/p2/activity?since_id=0"]);
  });
});
