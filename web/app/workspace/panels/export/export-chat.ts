/**
 * Chat export: the service writes the chat as markdown and names the file; the page saves it
 * through a temporary link. Any failure is one error notice.
 */
import { api } from "../../../../lib/api.ts";
import { t } from "../../../../lib/i18n/index.ts";
import { showToast } from "../../../../components/toast-store.ts";

/** How long the file's object address lives after the click: the download must have started by then. */
export const OBJECT_URL_LIFETIME_MS = 1000;

/** Saves `text` as a file named `filename` through a link that is clicked and removed at once. */
export function downloadText(text: string, filename: string, type: string): void {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = filename;
  link.style.display = "none";
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), OBJECT_URL_LIFETIME_MS);
}

/** Asks the service for the chat's markdown and downloads it; true when the download started. */
export async function exportChat(taskId: string): Promise<boolean> {
  try {
    const answer = await api.get<{ markdown?: unknown; filename?: unknown }>(`/tasks/${encodeURIComponent(taskId)}/export`);
    if (typeof answer?.markdown !== "string") throw new Error("export without markdown");
    const filename = typeof answer.filename === "string" && answer.filename.trim() !== "" ? answer.filename : "chat.md";
    downloadText(answer.markdown, filename, "text/markdown;charset=utf-8");
    return true;
  } catch {
    showToast(t("exportFailed"), "error");
    return false;
  }
}
