/**
 * The working screen's main area: the chat, built from the current project and the shell's
 * callbacks.
 */
import { useEffect, useMemo } from "preact/hooks";
import { isAbsolutePath } from "../../../lib/agent.ts";
import { t } from "../../../lib/i18n/index.ts";
import { ChatArea, currentChatTaskId, type ChatShellInputs } from "../chat/index.ts";
import { LimitsDock } from "../panels/limits/limits-dock.tsx";
import { createCommandCallback, openFileInEditor, printLocalOutput } from "./commands.ts";
import type { WorkspaceController } from "./workspace-controller.ts";
import { reviewFilesFor } from "./review-files.ts";

/** The folders the chat and the editor work in: the service's path, and the local one on the desktop. */
export function chatFolders(projectDir: string | null | undefined, desktop: boolean): { projectDir: string; localDir: string } {
  const dir = projectDir ?? "";
  return { projectDir: dir, localDir: desktop && isAbsolutePath(dir) ? dir : "" };
}

export function MainArea(props: { controller: WorkspaceController }) {
  const { state, projects, desktop } = props.controller;
  const command = useMemo(() => createCommandCallback(state, props.controller), [props.controller]);
  const current = projects.current.value;
  const folders = chatFolders(current?.project_dir, desktop);
  const projectId = current?.id ?? "";
  // The diagnosis belongs to the task it was opened for: when the chat follows another task, or
  // none, it closes, so it never comes back by itself with the next task.
  const followedTask = currentChatTaskId.value;
  useEffect(() => void (state.diagnosisOpen.value = false), [followedTask]);
  // One file access per project and folder, so code blocks are not redrawn for a new object.
  const reviewFiles = useMemo(() => reviewFilesFor(projectId, folders), [projectId, folders.projectDir, folders.localDir]);
  const inputs: ChatShellInputs = {
    ...folders,
    projectId: current?.id ?? "",
    projectName: current?.name ?? "",
    projectsLoaded: projects.status.value === "done",
    command,
    printLocalOutput,
    openFile: (path) => openFileInEditor(state, path),
    newChatSignal: state.newChatSignal,
    // Each pick is a new object, so picking the same chat again is a new request.
    openChatRequest: state.openChatRequest,
    openDiagnosis: () => (state.diagnosisOpen.value = true),
    reviewFiles,
    tasks: state.tasks,
  };
  return (
    <main class="ws-main" aria-label={t("wsMainArea")}>
      <ChatArea {...inputs} />
      <LimitsDock onOpenFull={() => (state.dialogs.limits.value = true)} />
    </main>
  );
}
