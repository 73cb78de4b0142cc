/**
 * The chat's own records: what the message list shows and what history storage keeps. These are
 * the interface's types, not wire types; the service's shapes live in `@quorix/protocol`.
 */

import type { ReviewFiles } from "../render/review-files.ts";
import type { Task } from "@quorix/protocol";
import type { NoticeText } from "./notice-text.ts";

/** One compact tool line of a grouped message. `body` is markdown; `color` names a theme colour. */
export interface ToolItem {
  icon: string;
  label: string;
  head: string;
  body?: string;
  color: string;
  /** Shown open at first (a shell line's short output); other lines open on a click. */
  openAtFirst?: boolean;
}

/** One file an approval would write. */
export interface PatchEntry {
  path: string;
  content: string;
  diff: string;
}

/** Who answered and at what cost; `cost_minor` is in minor money units. */
export interface ReplyMeta {
  model?: string;
  name?: string;
  tokens?: number;
  cost_minor?: number;
  fallback_model?: string;
  fallback_name?: string;
}

export type ChatRole = "user" | "assistant" | "system";

/** One entry of the chat list. */
export interface ChatMessage {
  role: ChatRole;
  content: string;
  /** A user message typed while the chat was busy; stays marked. */
  queued?: boolean;
  /** Only on the transient message that shows streamed text; never stored. */
  streaming?: boolean;
  /** A pending decision: a command line awaiting consent, or "approval:" and a server approval id. */
  confirmCmd?: string;
  patch?: PatchEntry[];
  options?: string[];
  toolItems?: ToolItem[];
  reasoning?: string;
  reasoning_tokens?: number;
  meta?: ReplyMeta;
  /** An answer from the project's files (project search): its quotes are not offered to apply. */
  knowledge?: boolean;
  /** A server approval whose decision is on its way (`sending`) or failed (`error`, shown beside the buttons). */
  decision?: { sending: boolean; error?: string };
  /** A request that was decided: shown with its outcome and time in place of the buttons. */
  decided?: DecidedRequest;
  /** A system notice kept by dictionary key, so it is shown in whatever language is current. */
  notice?: NoticeText;
}

/** How a request for the person's consent ended; `at` is an ISO time, "" when unknown. */
export interface DecidedRequest {
  decision: "approved" | "rejected" | "expired";
  at: string;
}

/**
 * What the workspace shell hands to the chat. The command callback runs a slash command when called
 * with a name and an argument text; called with one text only, it hands a command line to the
 * terminal.
 */
export interface ChatShellInputs {
  /** The current project's folder as the service knows it, or the empty text. */
  projectDir: string;
  /** The same folder when it is an absolute path on this computer (desktop only), else the empty text. */
  localDir: string;
  projectId: string;
  projectName: string;
  /**
   * False while the project list has not loaded (it failed, or is still on its way): a task made
   * then would have no project, so none is made until the list is there.
   */
  projectsLoaded?: boolean;
  command: (nameOrLine: string, argument?: string) => void;
  printLocalOutput: (text: string) => void;
  openFile: (path: string) => void;
  /** Bumped by the shell each time a new chat is asked for. */
  newChatSignal: { readonly value: number };
  /** A chat the user picked in the sidebar, to open in place of the current one. */
  openChatRequest: { readonly value: { chatId: string; taskId?: string } | null };
  /**
   * Opens the diagnosis panel for the chat's current task (the status bar's diagnosis button,
   * shown only when this is given). The task id is `currentChatTaskId` from the chat's index.
   */
  openDiagnosis?: () => void;
  /** The project's files a code block's change is reviewed against and written to; null without a project. */
  reviewFiles?: ReviewFiles | null;
  /** The person's tasks as the sidebar lists them; the local job runner serves the folder's local ones under way. */
  tasks?: { peek(): readonly Pick<Task, "id" | "status" | "execution" | "project_dir">[] };
}
