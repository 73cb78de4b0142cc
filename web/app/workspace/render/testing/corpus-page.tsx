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
import "../../../../components/theme.css";

declare global {
  interface Window {
    renderMessages(messages: ChatMessage[]): void;
    renderMarkdown(text: string): void;
    appliedCode: { name: string; code: string }[];
  }
}

const listRoot = document.getElementById("list")!;
const markdownRoot = document.getElementById("markdown")!;
window.appliedCode = [];

window.renderMessages = (messages) => {
  render(
    <MessageList
      messages={messages}
      busy={false}
      onOption={() => {}}
      onApprove={() => {}}
      onReject={() => {}}
      onApplyCode={(request) => window.appliedCode.push(request)}
    />,
    listRoot,
  );
};

window.renderMarkdown = (text) => {
  render(<MarkdownView source={text} />, markdownRoot);
};
