import type { ChatMessage } from "../chat/types.ts";

/** A code block's "apply to file" request: the name the user confirmed and the block's code. */
export interface ApplyCodeRequest {
  name: string;
  code: string;
}

/**
 * What the chat hands the message list. The list keeps only view state (scroll position, unread
 * count, which cards are open, each code block's apply state); everything that changes the chat
 * comes back through these callbacks.
 */
export interface MessageListProps {
  /**
   * The chat's messages in order. A message with `streaming` set is the transient message of the
   * streamed text: it is drawn last, without meta, its code blocks offer no apply
   * and its option buttons do nothing; it does not count as a new message for the unread count.
   */
  messages: readonly ChatMessage[];
  /** While true, option buttons and the approve/reject pair are disabled. */
  busy: boolean;
  /** An option button was pressed; receives the option's text. */
  onOption: (text: string) => void;
  /** The pending decision of `message` (its `confirmCmd`) was approved (button or Ctrl+Enter). */
  onApprove: (message: ChatMessage) => void;
  /** The pending decision of `message` was rejected (button or Escape). */
  onReject: (message: ChatMessage) => void;
  /**
   * A code block was applied to a file. The file name prompt ("ask" state) and the applied or
   * rejected marks are the list's own; only the confirmed name and the code come back here.
   */
  onApplyCode: (request: ApplyCodeRequest) => void;
}
