/**
 * The working screen's main area: the chat, built from the current project and the shell's
 * callbacks.
 */
import type { ComponentType } from "preact";
import { useMemo } from "preact/hooks";
import { isAbsolutePath } from "../../../lib/agent.ts";
import { t } from "../../../lib/i18n/index.ts";
import type { ChatShellInputs } from "../chat/types.ts";
import { createCommandCallback, openFileInEditor, printLocalOutput } from "./commands.ts";
import type { WorkspaceController } from "./workspace-controller.ts";

type ChatModule = { ChatArea?: ComponentType<ChatShellInputs> };
// The chat is part of the first screen, so it is bundled eagerly; the table is empty while the
// chat's folder has no entry file yet.
const CHAT = Object.values(import.meta.glob<ChatModule>("../chat/index.ts", { eager: true }))[0]?.ChatArea;

const NO_REQUEST = { value: null } as const;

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
  const inputs: ChatShellInputs = {
    ...folders,
    projectId: current?.id ?? "",
    projectName: current?.name ?? "",
    command,
    printLocalOutput,
    openFile: (path) => openFileInEditor(state, path),
    newChatSignal: state.newChatSignal,
    // Each pick is a new object, so picking the same chat again is a new request.
    openChatRequest: desktop ? state.openChatRequest : NO_REQUEST,
  };
  return (
    <main class="ws-main" aria-label={t("wsMainArea")}>
      {CHAT ? <CHAT {...inputs} /> : <p class="ws-muted ws-main-empty">{t("wsChatLoading")}</p>}
    </main>
  );
}
