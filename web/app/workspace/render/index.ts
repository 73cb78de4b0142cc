/**
 * The chat's message rendering: the scrolling list, the form of each message, markdown turned
 * into virtual DOM (never HTML strings), code blocks, patches, tool cards and the copy control.
 */
export { MessageList } from "./message-list.tsx";
export type { ApplyCodeRequest, MessageListProps } from "./message-list-props.ts";
export { copyText, type CopyResult } from "./copy-text.ts";
export { ReviewFilesContext, ReviewFileError, type ReviewFiles, type ReviewFormat, type ReviewRead, type ReviewSave } from "./review-files.ts";
