/**
 * Which chats (server tasks) a project lists, and which project a chat opened from the sidebar
 * switches to. Listing is generous: a chat made in a numbered copy of a project's folder
 * ("<folder>-2") shows under that project too. Opening is strict and uses the folder only, so a
 * chat from a copy never silently switches the project the agents work in.
 */
import type { Task } from "@quorix/protocol";
import type { ProjectItem } from "./projects-store.ts";

export type ChatRecord = Pick<Task, "id" | "title" | "status" | "project_id" | "project_dir"> & {
  archived?: boolean | null;
};

export function chatBelongsToProject(chat: ChatRecord, project: ProjectItem): boolean {
  if (chat.archived === true) return false;
  if (chat.project_id && project.id && chat.project_id === project.id) return true;
  const folder = project.project_dir ?? "";
  const chatFolder = chat.project_dir ?? "";
  if (folder === "" || chatFolder === "") return false;
  return chatFolder === folder || chatFolder.startsWith(folder + "-");
}

export function chatsOfProject<T extends ChatRecord>(chats: readonly T[], project: ProjectItem): T[] {
  return chats.filter((chat) => chatBelongsToProject(chat, project));
}

/** Chats that are not archived and that no project lists. */
export function chatsWithoutProject<T extends ChatRecord>(chats: readonly T[], projects: readonly ProjectItem[]): T[] {
  return chats.filter((chat) => chat.archived !== true && !projects.some((p) => chatBelongsToProject(chat, p)));
}

/** The first project whose folder is exactly the chat's folder, or null. */
export function projectForOpenedChat(chat: ChatRecord, projects: readonly ProjectItem[]): ProjectItem | null {
  const chatFolder = chat.project_dir ?? "";
  return projects.find((p) => (p.project_dir ?? "") !== "" && p.project_dir === chatFolder) ?? null;
}
