/**
 * Tells the person when they leave a chat whose local task is still under way (a new chat,
 * /clear, another chat or another project), and offers to stop it there and then. The task is
 * read once from the service at that moment, so a task that has just ended says nothing.
 */
import { effect, type ReadonlySignal } from "@preact/signals";
import type { Task } from "@quorix/protocol";
import { t } from "../../../lib/i18n/index.ts";
import { isLocalTaskUnderWay, worksInFolder } from "./served-tasks.ts";

/** A long title is cut so the notice stays a line or two. */
const TITLE_CHARS = 60;

export interface LeaveNoticeServices {
  /** The task as the service has it now, or null when it cannot be read. */
  readTask(id: string): Promise<Pick<Task, "id" | "title" | "status" | "execution" | "project_dir"> | null>;
  cancelTask(id: string): Promise<void>;
  /** The folder the runner serves now ("" when none). */
  localDir(): string;
  /** An action notice with its button. */
  offer(text: string, actionLabel: string, action: () => void): void;
  /** A plain notice; `failed` marks an error. */
  say(text: string, failed: boolean): void;
  /** The failure's cause in the person's words. */
  describe(error: unknown): string;
}

function shortTitle(title: string): string {
  const clean = title.trim();
  return clean.length > TITLE_CHARS ? clean.slice(0, TITLE_CHARS - 1) + "…" : clean;
}

/** Looks at the task the chat just left and offers to stop it when it still runs on this computer. */
export async function noticeLeftTask(taskId: string, services: LeaveNoticeServices): Promise<void> {
  const task = await services.readTask(taskId).catch(() => null);
  if (!task || !isLocalTaskUnderWay(task)) return;
  const title = shortTitle(task.title || taskId);
  // The runner serves only the bound folder: a task of another project waits until its project is back.
  const text = worksInFolder(task, services.localDir()) ? t("localTaskLeftRunning", { title }) : t("localTaskLeftWaiting", { title });
  services.offer(text, t("localTaskStopAction"), () => {
    services.cancelTask(taskId).then(
      () => services.say(t("localTaskStopped", { title }), false),
      (error: unknown) => services.say(t("localCancelFailed", { why: services.describe(error) }), true),
    );
  });
}

/** Watches the chat's current task and calls `noticeLeftTask` for each one it leaves; returns the stop. */
export function watchLeftTasks(current: ReadonlySignal<string>, services: LeaveNoticeServices): () => void {
  let before = current.peek();
  return effect(() => {
    const now = current.value;
    const left = before;
    before = now;
    if (left !== "" && left !== now) void noticeLeftTask(left, services);
  });
}
