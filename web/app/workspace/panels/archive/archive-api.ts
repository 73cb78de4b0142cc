/**
 * The archive's service calls. Lists that are not arrays read as empty; restore and delete
 * report whether the service took them and never throw, since their failures are not shown.
 */
import type { Project, Task } from "@quorix/protocol";
import { api } from "../../../../lib/api.ts";
import { deleteItemNow, type SidebarItem } from "../../projects/index.ts";

export interface ArchiveLists {
  projects: Project[];
  chats: Task[];
}

/** An archived project or chat: the same record as in the sidebar. */
export type ArchivedItem = SidebarItem;

const enc = encodeURIComponent;
const listOf = <T>(answer: unknown): T[] => (Array.isArray(answer) ? (answer as T[]) : []);

/** Both archived lists, asked for together; a failure rejects and the caller keeps what it had. */
export async function loadArchive(): Promise<ArchiveLists> {
  const [projects, chats] = await Promise.all([api.get<unknown>("/projects?archived=true"), api.get<unknown>("/tasks?archived=true")]);
  return { projects: listOf<Project>(projects), chats: listOf<Task>(chats) };
}

export async function restoreArchived(item: ArchivedItem): Promise<boolean> {
  try {
    await api.post(item.kind === "project" ? `/projects/${enc(item.id)}/restore` : `/tasks/${enc(item.id)}/restore`, {});
    return true;
  } catch {
    return false;
  }
}

/** A project goes with its chats. */
export const deleteArchived = (item: ArchivedItem): Promise<boolean> => deleteItemNow(item);
