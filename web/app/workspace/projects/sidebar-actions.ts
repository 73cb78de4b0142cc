/**
 * What the sidebar's item menu does to a project or a chat. Each call reports success so the
 * shell can reload; failures are quiet, since nothing changed and the list is still right.
 */
import { api } from "../../../lib/api.ts";
import { fill, t } from "../../../lib/i18n/index.ts";
import { confirmAction } from "../../../components/confirm-action.tsx";

export type SidebarItem = { kind: "project"; id: string; name: string } | { kind: "chat"; id: string; name: string };

const enc = encodeURIComponent;

/** Renames to the trimmed text; blank text changes nothing. True when the service took it. */
export async function renameItem(item: SidebarItem, text: string): Promise<boolean> {
  const name = text.trim();
  if (name === "") return false;
  try {
    if (item.kind === "project") await api.put(`/projects/${enc(item.id)}`, { name });
    else await api.patch(`/tasks/${enc(item.id)}`, { title: name });
    return true;
  } catch {
    return false;
  }
}

export async function archiveItem(item: SidebarItem): Promise<boolean> {
  try {
    await api.post(item.kind === "project" ? `/projects/${enc(item.id)}/archive` : `/tasks/${enc(item.id)}/archive`, {});
    return true;
  } catch {
    return false;
  }
}

/** Asks first; a project goes with its chats. */
export async function deleteItem(item: SidebarItem): Promise<boolean> {
  const question = fill(t(item.kind === "project" ? "deleteProjectConfirm" : "deleteChatConfirm"), { name: item.name });
  if (!(await confirmAction(question))) return false;
  return deleteItemNow(item);
}

/** Deletes without asking (the caller has asked); a project goes with its chats. */
export async function deleteItemNow(item: SidebarItem): Promise<boolean> {
  try {
    if (item.kind === "project") await api.del(`/projects/${enc(item.id)}?with_chats=true`);
    else await api.del(`/tasks/${enc(item.id)}`);
    return true;
  } catch {
    return false;
  }
}
