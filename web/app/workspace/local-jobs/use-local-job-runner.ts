/**
 * Keeps a local job runner going while the chat shows a desktop project with a folder on this
 * computer; a new folder restarts its timer, and it stops with the chat. Besides the chat's own
 * task it serves the folder's other local tasks under way, so leaving a chat strands none of
 * them, and leaving one says so with a way to stop it.
 */
import { useEffect, useMemo, useRef } from "preact/hooks";
import { isDesktop } from "../../../lib/api.ts";
import { isAbsolutePath } from "../../../lib/agent.ts";
import { executionOs } from "../chat/router.ts";
import { currentChatTaskId } from "../chat/current-task.ts";
import { LocalJobRunner, type RunnerServices } from "./runner.ts";
import { agentRunnerServices, leaveNoticeServices } from "./services.ts";
import { localTasksUnderWay, type ServedTask } from "./served-tasks.ts";
import { watchLeftTasks } from "./leave-notice.ts";
import { forgetLeftOutFiles, leftOutFiles } from "../render/left-out-files.ts";
import type { NoticeText } from "../chat/notice-text.ts";

const NO_TASKS: { peek(): readonly ServedTask[] } = { peek: () => [] };

export function useLocalJobRunner(
  localDir: string,
  notice: (notice: NoticeText) => void,
  tasks: { peek(): readonly ServedTask[] } = NO_TASKS,
  services: RunnerServices = agentRunnerServices,
): LocalJobRunner | null {
  const folder = useRef(localDir);
  folder.current = localDir;
  const say = useRef(notice);
  say.current = notice;
  const taskList = useRef(tasks);
  taskList.current = tasks;
  const runner = useMemo(
    () =>
      new LocalJobRunner(services, {
        currentTaskId: () => currentChatTaskId.peek(),
        // The workspace's task list, kept fresh by the shell while a task is under way.
        otherTaskIds: () => localTasksUnderWay(taskList.current.peek(), folder.current),
        localDir: () => folder.current,
        os: () => executionOs(navigator.userAgent),
        notice: (said) => say.current(said),
        leftOutFiles,
        heldBack: forgetLeftOutFiles,
      }),
    [services],
  );
  const active = isDesktop() && localDir !== "" && isAbsolutePath(localDir);
  useEffect(() => {
    if (!active) return;
    runner.start();
    return () => runner.stop();
  }, [runner, active, localDir]);
  // Local tasks exist only on the desktop; the watch reads the folder as it is when a chat is left.
  useEffect(() => (isDesktop() ? watchLeftTasks(currentChatTaskId, leaveNoticeServices(() => folder.current)) : undefined), []);
  return active ? runner : null;
}
