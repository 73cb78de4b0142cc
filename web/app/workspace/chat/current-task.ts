/**
 * The current task of the chat on screen, for the parts of the workspace that follow it without
 * owning it (the diagnosis panel, the local job runner). Only the chat writes it.
 */
import { signal, type ReadonlySignal } from "@preact/signals";

const current = signal("");

/** The id of the chat's current task, or "" when it has none. */
export const currentChatTaskId: ReadonlySignal<string> = current;

export function publishCurrentTask(taskId: string): void {
  current.value = taskId;
}
