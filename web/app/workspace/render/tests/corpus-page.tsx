/**
 * A bare page that draws chat messages through the real message list, for browser tests and the
 * benchmark: `window.renderMessages(messages)` replaces what is shown, and
 * `window.renderMarkdown(text)` draws one markdown text straight into the page (the streaming
 * benchmark's path, without the list's 40 ms pacing).
 */
import { render } from "preact";
import type { ChatMessage } from "../../chat/types.ts";
import { MessageList } from "../index.ts";
import { MarkdownView } from "../markdown-view.tsx";
import { DEMO_MESSAGES } from "./demo-messages.ts";
import { locale } from "../../../../lib/i18n/index.ts";
import "../../../../components/theme.css";

// The language comes from the address ("?lang=en") so that each run draws one language from the start.
if (new URLSearchParams(location.search).get("lang") === "en") locale.value = "en";

declare global {
  interface Window {
    renderMessages(messages: ChatMessage[]): void;
    renderMarkdown(text: string): void;
    appliedCode: { name: string; code: string }[];
    decisions: string[];
    demoMessages: ChatMessage[];
  }
}

const listRoot = document.getElementById("list")!;
const markdownRoot = document.getElementById("markdown")!;
window.appliedCode = [];
window.decisions = [];
window.demoMessages = DEMO_MESSAGES;

// The chat keeps an unchanged message as the same object from one draw to the next, and the list
// tells another chat from the same one grown by that. Messages handed in from outside the page
// arrive as new objects on every call, so one equal to the message shown at its place is taken
// as that message.
let shown: readonly ChatMessage[] = [];
const keepUnchanged = (messages: ChatMessage[]) =>
  messages.map((message, index) => {
    const before = shown[index];
    return before !== undefined && JSON.stringify(before) === JSON.stringify(message) ? before : message;
  });

window.renderMessages = (messages) => {
  shown = keepUnchanged(messages);
  render(
    <MessageList
      messages={shown}
      busy={false}
      onOption={() => {}}
      onApprove={(message) => window.decisions.push("approve " + message.confirmCmd)}
      onReject={(message) => window.decisions.push("reject " + message.confirmCmd)}
      onApplyCode={(request) => window.appliedCode.push(request)}
    />,
    listRoot,
  );
};

window.renderMarkdown = (text) => {
  render(<MarkdownView source={text} />, markdownRoot);
};
