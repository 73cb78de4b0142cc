/**
 * What the chat keeps in UI storage per project: the last 200 messages, the current task's id
 * and the knowledge switch; plus the two settings shared by all projects. Without a project
 * nothing is kept.
 */
import { readStorage, readStorageList, removeStorage, removeStorageByPrefix, writeStorage } from "../../../lib/storage/storage.ts";
import { AUTO_EXEC_KEY, CHAT_DRAFT_PREFIX, CHAT_HISTORY_PREFIX, CHAT_TASK_PREFIX, KNOWLEDGE_MODE_KEY, MODEL_LEVEL_KEY, PERSONAL_PREFIXES } from "../../../lib/storage/keys.ts";
import type { StoredMessage } from "./chat-reducer.ts";

export const HISTORY_LIMIT = 200;

const historyKey = (projectId: string) => CHAT_HISTORY_PREFIX + projectId;
const taskKey = (projectId: string) => CHAT_TASK_PREFIX + projectId;
const draftKey = (projectId: string) => CHAT_DRAFT_PREFIX + projectId;
const knowledgeKey = (projectId: string) => (projectId ? KNOWLEDGE_MODE_KEY + "_" + projectId : KNOWLEDGE_MODE_KEY);

const ROLES = new Set(["user", "assistant", "system"]);

/** A stored record that can be shown, or null; storage is outside data like any other. */
function storedMessage(value: unknown): StoredMessage | null {
  if (value === null || typeof value !== "object") return null;
  const record = value as StoredMessage;
  if (!ROLES.has(record.role) || typeof record.content !== "string") return null;
  return record;
}

/**
 * The project's stored chat, without approvals (live ones come back from the server) and
 * without anything that is not a message.
 */
export function loadHistory(projectId: string): StoredMessage[] {
  if (!projectId) return [];
  return readStorageList(historyKey(projectId))
    .map(storedMessage)
    .filter((m): m is StoredMessage => m !== null && !(typeof m.confirmCmd === "string" && m.confirmCmd.startsWith("approval:")))
    .slice(-HISTORY_LIMIT);
}

export function saveHistory(projectId: string, messages: readonly StoredMessage[]): void {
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

/** What was typed and not yet sent, kept so that a session that ends does not take it along. */
export function loadDraft(projectId: string): string {
  return readStorage(draftKey(projectId)) ?? "";
}

export function saveDraft(projectId: string, text: string): void {
  if (text === "") removeStorage(draftKey(projectId));
  else writeStorage(draftKey(projectId), text);
}

/** Forgets every chat, task, draft and per-project switch kept on this computer (sign-out). */
export function clearPersonalChatData(): void {
  removeStorageByPrefix(PERSONAL_PREFIXES);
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
  const stored = readStorage(MODEL_LEVEL_KEY) ?? "";
  return stored === "auto" ? "" : stored;
}
