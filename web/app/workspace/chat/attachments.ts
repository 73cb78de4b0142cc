/**
 * Files the user attaches to the chat: written into the local project folder when there is one,
 * else uploaded to the service. The agents then get one message naming what arrived.
 */
import type { UploadAnswer } from "@quorix/protocol";
import { api } from "../../../lib/api.ts";
import { createOnce } from "./creating-request.ts";
import { fileToBase64, saveLocalFile } from "../../../lib/agent.ts";
import { ApiError } from "../../../lib/api.ts";
import { errorKey, serviceSentence } from "../../../lib/error-message.ts";
import { formatSize, formatSizeForAgents } from "../../../lib/format.ts";
import type { NoticeText } from "./notice-text.ts";

export const ATTACH_PER_PICK = 5;
export const ATTACH_MAX_BYTES = 8388608;
/** Several megabytes on a slow line take longer than an ordinary answer. */
const UPLOAD_TIMEOUT_MS = 300_000;

/**
 * The notice for a failed upload, by what went wrong: our own texts by key, so that they follow a
 * change of language, and the service's own sentence as it came. Codes, field notes of a refused
 * input and the browser's words are never shown.
 */
export function uploadErrorNotice(error: unknown): NoticeText | string {
  const status = error !== null && typeof error === "object" ? (error as { status?: unknown }).status : undefined;
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  const lower = message.toLowerCase();
  if (status === 413 || lower.includes("file too large") || lower.includes("file_too_large")) return { icon: "⚠", key: "uploadTooLarge" };
  if (error instanceof Error && error.name === "TimeoutError") return { icon: "⚠", key: "chatTimedOut" };
  if (typeof status === "number" && status >= 500) return { key: "uploadServerUnavailable" };
  if (error instanceof TypeError || lower.includes("failed to fetch") || lower.includes("networkerror") || lower.includes("load failed")) {
    return { key: "uploadNetworkError" };
  }
  if (error instanceof ApiError) return serviceSentence(error) ?? { icon: "⚠", key: errorKey(error) };
  return { key: "uploadNetworkError" };
}

/** The fixed text the agents get about the files that arrived. */
export function uploadedFilesPrompt(notes: readonly string[]): string {
  return "Пользователь загрузил в проект файл(ы): " + notes.join(", ") + ". Осмотри их (ls, file, head) и выполни первую полезную команду.";
}

export interface AttachHooks {
  localDir: string;
  projectDir: string;
  notice(notice: NoticeText | string): void;
  /** The person's own line about a stored file, kept by key like a notice. */
  userMessage(notice: NoticeText): void;
}

/** Stores the picked files one by one; the notes of those stored (empty when none was). */
export async function storeAttachments(files: readonly File[], hooks: AttachHooks): Promise<string[]> {
  const notes: string[] = [];
  for (const file of files.slice(0, ATTACH_PER_PICK)) {
    if (file.size > ATTACH_MAX_BYTES) {
      hooks.notice({ icon: "⚠", key: "uploadNamedTooLarge", values: { name: file.name } });
      continue;
    }
    try {
      const data = await fileToBase64(file);
      if (hooks.localDir && (await saveLocalFile(hooks.localDir + "/" + file.name, data, hooks.localDir))) {
        notes.push(file.name + " (" + formatSizeForAgents(file.size) + ")");
        // The size keeps the units of the language it was first written in.
        hooks.userMessage({ icon: "📎", key: "attachedFileSaved", values: { name: file.name, size: formatSize(file.size) } });
        continue;
      }
      const body = { filename: file.name, data_b64: data, dir: hooks.projectDir || undefined };
      const answer = await createOnce({
        send: (idempotencyKey) => api.post<UploadAnswer>("/upload", body, { idempotencyKey, timeoutMs: UPLOAD_TIMEOUT_MS }),
      });
      notes.push(answer.path + " (" + formatSizeForAgents(answer.size) + ")");
      hooks.userMessage({ icon: "📎", key: "attachedFile", tail: ": " + answer.path });
    } catch (error) {
      hooks.notice(uploadErrorNotice(error));
      break;
    }
  }
  return notes;
}
