/** The workspace chat: the composer, the task engine and its live progress. */
export { ChatArea } from "./chat-area.tsx";
export { describeApiError } from "./api-error.ts";
export { currentChatTaskId } from "./current-task.ts";
export { clearPersonalChatData } from "./history.ts";
export type { ChatMessage, ChatShellInputs, PatchEntry, ReplyMeta, ToolItem } from "./types.ts";
export { agentChoice, chooseAgent, type AgentChoice } from "./agent-choice.ts";
