import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { signal } from "@preact/signals";
import type { Task } from "@quorix/protocol";
import { locale } from "../../../lib/i18n/index.ts";
import { noticeLeftTask, watchLeftTasks, type LeaveNoticeServices } from "./leave-notice.ts";

type Row = Pick<Task, "id" | "title" | "status" | "execution" | "project_dir">;

/** Tasks the service knows, and everything the notice said and did. */
function fakes(tasks: Row[], cancelFails = false) {
  const log = { offers: [] as Array<{ text: string; label: string; action: () => void }>, said: [] as string[], cancelled: [] as string[], read: [] as string[] };
  let settle: () => void = () => {};
  const settled = new Promise<void>((resolve) => (settle = resolve));
  const services: LeaveNoticeServices = {
    readTask: async (id) => (log.read.push(id), tasks.find((t) => t.id === id) ?? Promise.reject(new Error("not_found"))),
    cancelTask: async (id) => {
      log.cancelled.push(id);
      if (cancelFails) throw new Error("service down");
    },
    localDir: () => "/home/u/p",
    offer: (text, label, action) => void log.offers.push({ text, label, action }),
    say: (text, failed) => {
      log.said.push((failed ? "error: " : "") + text);
      settle();
    },
    describe: (error) => (error as Error).message,
  };
  return { log, services, settled };
}

const row = (id: string, status: string, execution: "local" | "server", project_dir: string, title = "Build the site"): Row =>
  ({ id, title, status, execution, project_dir }) as Row;

beforeEach(() => {
  locale.value = "en";
});
afterEach(() => {
  locale.value = "ru";
});

describe("leaving a chat whose task runs on this computer", () => {
  it.each([
    { case: "a local task of this folder", task: row("t1", "running", "local", "/home/u/p"), want: "The task “Build the site” keeps running on your computer though its chat is closed" },
    { case: "a local task of another project", task: row("t1", "queued", "local", "/home/u/other"), want: "The task “Build the site” is waiting for your computer: its steps run when you return to its project" },
    { case: "a task that has just ended", task: row("t1", "done", "local", "/home/u/p"), want: null },
    { case: "a paused task", task: row("t1", "paused_limit", "local", "/home/u/p"), want: null },
    { case: "a task on the server", task: row("t1", "running", "server", "/home/u/p"), want: null },
  ])("$case", async ({ task, want }) => {
    const { log, services } = fakes([task]);
    await noticeLeftTask("t1", services);
    expect(log.offers.map((o) => o.text)).toEqual(want === null ? [] : [want]);
  });

  it("says nothing of a task the service no longer has", async () => {
    const { log, services } = fakes([]);
    await noticeLeftTask("gone", services);
    expect(log.offers).toEqual([]);
  });

  it("stops the task from the notice, and says so in Russian too", async () => {
    locale.value = "ru";
    const { log, services, settled } = fakes([row("t1", "running", "local", "/home/u/p", "x".repeat(80))]);
    await noticeLeftTask("t1", services);
    expect(log.offers[0]!.label).toBe("Остановить");
    log.offers[0]!.action();
    await settled;
    expect(log.cancelled).toEqual(["t1"]);
    expect(log.said).toEqual(["Задача «" + "x".repeat(59) + "…» остановлена"]);
  });

  it("tells why a stop failed", async () => {
    const { log, services, settled } = fakes([row("t1", "running", "local", "/home/u/p")], true);
    await noticeLeftTask("t1", services);
    log.offers[0]!.action();
    await settled;
    expect(log.said).toEqual(["error: Could not stop: service down"]);
  });

  it("looks at each task the chat leaves, not at the one it opens or at the first one", () => {
    const current = signal("t1");
    const { log, services } = fakes([]);
    const stop = watchLeftTasks(current, services);
    current.value = "t2";
    current.value = "";
    current.value = "t3";
    stop();
    current.value = "t4";
    expect(log.read).toEqual(["t1", "t2"]);
  });
});
