/**
 * What the chat keeps in UI storage per project: the last 200 messages, the current task's id
 * and the knowledge switch; plus the two settings shared by all projects. Without a project
 * nothing is kept.
 */
import { readStorage, readStorageList, removeStorage, writeStorage } from "../../../lib/storage.ts";
import type { ChatMessage } from "./types.ts";

export const HISTORY_LIMIT = 200;

const historyKey = (projectId: string) => "quorix_chat_history_" + projectId;
const taskKey = (projectId: string) => "quorix_chat_task_" + projectId;
const knowledgeKey = (projectId: string) => (projectId ? "quorix_rag_mode_" + projectId : "quorix_rag_mode");
const AUTO_EXEC_KEY = "quorix_auto_exec";
const MODEL_KEY = "quorix_ai_level";

const ROLES = new Set(["user", "assistant", "system"]);

/** A stored record that can be shown, or null; storage is outside data like any other. */
function storedMessage(value: unknown): ChatMessage | null {
  if (value === null || typeof value !== "object") return null;
  const record = value as ChatMessage;
  if (!ROLES.has(record.role) || typeof record.content !== "string") return null;
  return record;
}

/**
 * The project's stored chat, without approvals (live ones come back from the server) and
 * without anything that is not a message.
 */
export function loadHistory(projectId: string): ChatMessage[] {
  if (!projectId) return [];
  return readStorageList(historyKey(projectId))
    .map(storedMessage)
    .filter((m): m is ChatMessage => m !== null && !(typeof m.confirmCmd === "string" && m.confirmCmd.startsWith("approval:")))
    .slice(-HISTORY_LIMIT);
}

export function saveHistory(projectId: string, messages: readonly ChatMessage[]): void {
  if (!projectId) return;
  // The streamed preview is never stored, so a reload cannot show half a sentence as a reply.
  const kept = messages.filter((m) => !m.streaming).slice(-HISTORY_LIMIT);
  writeStorage(historyKey(projectId), JSON.stringify(kept));
}

export function clearHistory(projectId: string): void {
  if (projectId) removeStorage(historyKey(projectId));
}

export function loadTaskId(projectId: string): string {
  return projectId ? readStorage(taskKey(projectId)) ?? "" : "";
}

export function saveTaskId(projectId: string, taskId: string): void {
  if (!projectId) return;
  if (taskId) writeStorage(taskKey(projectId), taskId);
  else removeStorage(taskKey(projectId));
}

export function loadKnowledgeMode(projectId: string): boolean {
  return readStorage(knowledgeKey(projectId)) === "1";
}

export function saveKnowledgeMode(projectId: string, on: boolean): void {
  writeStorage(knowledgeKey(projectId), on ? "1" : "0");
}

export function loadAutoExec(): boolean {
  return readStorage(AUTO_EXEC_KEY) === "1";
}

export function saveAutoExec(on: boolean): void {
  writeStorage(AUTO_EXEC_KEY, on ? "1" : "0");
}

/** The model choice: "" means automatic. */
export function loadModelChoice(): string {
  const stored = readStorage(MODEL_KEY) ?? "";
  return stored === "auto" ? "" : stored;
}
