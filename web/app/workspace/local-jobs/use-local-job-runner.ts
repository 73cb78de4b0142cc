/**
 * Keeps a local job runner going while the chat shows a desktop project with a folder on this
 * computer; a new folder restarts its timer, and it stops with the chat.
 */
import { useEffect, useMemo, useRef } from "preact/hooks";
import { isDesktop } from "../../../lib/api.ts";
import { isAbsolutePath } from "../../../lib/agent.ts";
import { executionOs } from "../chat/router.ts";
import { currentChatTaskId } from "../chat/current-task.ts";
import { LocalJobRunner, type RunnerServices } from "./runner.ts";
import { agentRunnerServices } from "./services.ts";
import { forgetLeftOutFiles, leftOutFiles } from "../render/left-out-files.ts";

export function useLocalJobRunner(localDir: string, notice: (text: string) => void, services: RunnerServices = agentRunnerServices): LocalJobRunner | null {
  const folder = useRef(localDir);
  folder.current = localDir;
  const say = useRef(notice);
  say.current = notice;
  const runner = useMemo(
    () =>
      new LocalJobRunner(services, {
        currentTaskId: () => currentChatTaskId.peek(),
        localDir: () => folder.current,
        os: () => executionOs(navigator.userAgent),
        notice: (text) => say.current(text),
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
  return active ? runner : null;
}
