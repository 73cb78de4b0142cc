/**
 * Files the user attaches to the chat: written into the local project folder when there is one,
 * else uploaded to the service. The agents then get one message naming what arrived.
 */
import type { UploadAnswer } from "@quorix/protocol";
import { api } from "../../../lib/api.ts";
import { createOnce } from "./creating-request.ts";
import { fileToBase64, saveLocalFile } from "../../../lib/agent.ts";
import { formatSize, formatSizeForAgents } from "../../../lib/format.ts";
import { t } from "../../../lib/i18n/index.ts";

export const ATTACH_PER_PICK = 5;
export const ATTACH_MAX_BYTES = 8388608;
/** Several megabytes on a slow line take longer than an ordinary answer. */
const UPLOAD_TIMEOUT_MS = 300_000;

/** The notice for a failed upload, by what went wrong. */
export function uploadErrorNotice(error: unknown): string {
  const status = error !== null && typeof error === "object" ? (error as { status?: unknown }).status : undefined;
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  const lower = message.toLowerCase();
  if (status === 413 || lower.includes("file too large") || lower.includes("file_too_large")) return "⚠ " + t("uploadTooLarge");
  if (error instanceof Error && error.name === "TimeoutError") return "⚠ " + t("chatTimedOut");
  if (typeof status === "number" && status >= 500) return t("uploadServerUnavailable");
  if (error instanceof TypeError || lower.includes("failed to fetch") || lower.includes("networkerror") || lower.includes("load failed")) {
    return t("uploadNetworkError");
  }
  return message || t("uploadNetworkError");
}

/** The fixed text the agents get about the files that arrived. */
export function uploadedFilesPrompt(notes: readonly string[]): string {
  return "Пользователь загрузил в проект файл(ы): " + notes.join(", ") + ". Осмотри их (ls, file, head) и выполни первую полезную команду.";
}

export interface AttachHooks {
  localDir: string;
  projectDir: string;
  notice(text: string): void;
  userMessage(text: string): void;
}

/** Stores the picked files one by one; the notes of those stored (empty when none was). */
export async function storeAttachments(files: readonly File[], hooks: AttachHooks): Promise<string[]> {
  const notes: string[] = [];
  for (const file of files.slice(0, ATTACH_PER_PICK)) {
    if (file.size > ATTACH_MAX_BYTES) {
      hooks.notice("⚠ " + file.name + ": " + t("uploadTooLarge"));
      continue;
    }
    try {
      const data = await fileToBase64(file);
      if (hooks.localDir && (await saveLocalFile(hooks.localDir + "/" + file.name, data, hooks.localDir))) {
        notes.push(file.name + " (" + formatSizeForAgents(file.size) + ")");
        hooks.userMessage("📎 " + t("attachedFile") + ": " + file.name + " (" + formatSize(file.size) + ") — " + t("savedLocal"));
        continue;
      }
      const body = { filename: file.name, data_b64: data, dir: hooks.projectDir || undefined };
      const answer = await createOnce({
        send: (idempotencyKey) => api.post<UploadAnswer>("/upload", body, { idempotencyKey, timeoutMs: UPLOAD_TIMEOUT_MS }),
      });
      notes.push(answer.path + " (" + formatSizeForAgents(answer.size) + ")");
      hooks.userMessage("📎 " + t("attachedFile") + ": " + answer.path);
    } catch (error) {
      hooks.notice(uploadErrorNotice(error));
      break;
    }
  }
  return notes;
}
