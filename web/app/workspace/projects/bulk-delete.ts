/**
 * Deleting what the sidebar's selection mode holds. Selection keys are "p:" + project id and
 * "c:" + chat id; the sidebar spells the kinds out ("project:", "chat:"), and both are read. The question counts every chat that goes: the selected chats and all chats of
 * the selected projects, each once; the request names only the chats picked one by one, since
 * the service takes the projects' chats along itself.
 */
import type { Task } from "@quorix/protocol";
import { api } from "../../../lib/api.ts";
import { fill, t } from "../../../lib/i18n/index.ts";
import { removeStorage } from "../../../lib/storage/storage.ts";
import { CHAT_HISTORY_PREFIX } from "../../../lib/storage/keys.ts";
import { confirmAction } from "../../../components/confirm-action.tsx";
import { chatsOfProject } from "./chat-membership.ts";
import type { ProjectItem } from "./projects-store.ts";

/** The chat's stored history; a deleted project's history would otherwise outlive it. */
const chatHistoryKey = (projectId: string) => CHAT_HISTORY_PREFIX + projectId;

export interface Selection {
  projectIds: string[];
  chatIds: string[];
}

const PROJECT_KEY = /^(?:p|project):(.+)$/;
const CHAT_KEY = /^(?:c|chat):(.+)$/;

export function splitSelection(keys: Iterable<string>): Selection {
  const projectIds: string[] = [];
  const chatIds: string[] = [];
  for (const key of keys) {
    const project = PROJECT_KEY.exec(key);
    const chat = CHAT_KEY.exec(key);
    if (project) projectIds.push(project[1]!);
    else if (chat) chatIds.push(chat[1]!);
  }
  return { projectIds, chatIds };
}

/** How many projects and chats the question names. */
export function bulkDeleteCounts(
  selection: Selection,
  projects: readonly ProjectItem[],
  chats: readonly Task[],
): { projects: number; chats: number } {
  const going = new Set(selection.chatIds);
  for (const project of projects) {
    if (!selection.projectIds.includes(project.id)) continue;
    for (const chat of chatsOfProject(chats, project)) going.add(chat.id);
  }
  return { projects: selection.projectIds.length, chats: going.size };
}

/**
 * Asks, then deletes. True only when the service took it; a refusal or a failure leaves the
 * selection as it was.
 */
export async function bulkDelete(selection: Selection, projects: readonly ProjectItem[], chats: readonly Task[]): Promise<boolean> {
  if (selection.projectIds.length === 0 && selection.chatIds.length === 0) return false;
  const counts = bulkDeleteCounts(selection, projects, chats);
  if (!(await confirmAction(fill(t("bulkDeleteConfirm"), { p: counts.projects, c: counts.chats })))) return false;
  try {
    await api.post("/projects/bulk-delete", { project_ids: selection.projectIds, chat_ids: selection.chatIds, with_chats: true });
  } catch {
    return false;
  }
  for (const id of selection.projectIds) removeStorage(chatHistoryKey(id));
  return true;
}
