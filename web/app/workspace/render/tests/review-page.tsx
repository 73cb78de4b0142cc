/**
 * A bare page that draws chat messages through the real message list with a project's files in
 * memory, for browser tests and the benchmark of reviewing changes: `window.showReview(messages,
 * files, local)` replaces what is shown; `window.reviewTexts` holds the files as they are now.
 */
import { render } from "preact";
import type { ChatMessage } from "../../chat/types.ts";
import { MessageList, ReviewFilesContext, type ReviewFiles } from "../index.ts";
import { locale } from "../../../../lib/i18n/index.ts";
import "../../../../components/theme.css";

if (new URLSearchParams(location.search).get("lang") === "en") locale.value = "en";

declare global {
  interface Window {
    showReview(messages: ChatMessage[], files: Record<string, string>, local: boolean): void;
    reviewTexts: Record<string, string>;
    appliedCode: { name: string; code: string }[];
  }
}

/** The text itself stands in for its hash, so a file keeps its hash across a reload of the page. */
const hashOf = (path: string) => (path in window.reviewTexts ? "text:" + window.reviewTexts[path] : null);

function memoryFiles(local: boolean): ReviewFiles {
  return {
    projectKey: "review-page",
    local,
    currentTask: () => "task-1",
    read: async (path) =>
      path in window.reviewTexts ? { kind: "text", text: window.reviewTexts[path]!, format: { eol: "\n", bom: false }, sha256: hashOf(path)! } : { kind: "missing" },
    save: async (path, text, _format, expected) => {
      if (hashOf(path) !== expected) return { ok: false, sha256: hashOf(path) };
      window.reviewTexts[path] = text;
      return { ok: true, sha256: hashOf(path)! };
    },
    remove: async (path) => void delete window.reviewTexts[path],
  };
}

window.reviewTexts = {};
window.appliedCode = [];
const root = document.getElementById("list")!;

window.showReview = (messages, files, local) => {
  window.reviewTexts = { ...files };
  render(null, root);
  render(
    <ReviewFilesContext.Provider value={memoryFiles(local)}>
      <MessageList messages={messages} busy={false} onOption={() => {}} onApprove={() => {}} onReject={() => {}} onApplyCode={(request) => window.appliedCode.push(request)} />
    </ReviewFilesContext.Provider>,
    root,
  );
};
