/** One chat message in the form its content calls for: reasoning, tool group, tool card or bubble. */
import { useMemo } from "preact/hooks";
import { Bot, Hourglass } from "lucide-preact";
import type { ChatMessage } from "../chat/types.ts";
import { t } from "../../../lib/i18n/index.ts";
import type { ApplyCodeRequest } from "./message-list-props.ts";
import { messageParts } from "./message-parts.ts";
import { RenderActionsContext, type RenderActions } from "./render-actions.ts";
import { MarkdownView, useThrottledText } from "./markdown-view.tsx";
import { ReasoningBlock } from "./reasoning-block.tsx";
import { ToolGroup } from "./tool-group.tsx";
import { ToolCard } from "./tool-card.tsx";
import { PastedText } from "./pasted-text.tsx";
import { PatchReview } from "./patch-review.tsx";
import { PendingDecision, type DecisionAction } from "./pending-decision.tsx";
import { DecidedMark } from "./decided-mark.tsx";
import { MetaLine } from "./meta-line.tsx";
import { CopyControl } from "./copy-control.tsx";
import { leadingStatus, StatusIcon, StatusText } from "./status-symbol.tsx";

/** The chat's own line for a file the person attached, led by a paperclip drawn as an icon. */
const attachedLine = (text: string) => text.startsWith("\u{1F4CE}") && !text.includes("\n");

/** Replies at least this long get a copy control under them. */
export const COPY_MESSAGE_MIN_CHARS = 80;

export interface MessageViewProps {
  message: ChatMessage;
  busy: boolean;
  onOption: (text: string) => void;
  onApprove: (message: ChatMessage) => void;
  onReject: (message: ChatMessage) => void;
  onApplyCode: (request: ApplyCodeRequest) => void;
}

const NO_APPLY: RenderActions = { applyEnabled: false };

/** A markdown reply; a leading status emoji becomes an icon beside the text. */
function StatusMarkdown({ text, streaming }: { text: string; streaming: boolean }) {
  const status = leadingStatus(text);
  if (!status) return <MarkdownView source={text} streaming={streaming} />;
  return (
    <div class="rd-status-row">
      <StatusIcon status={status} size={15} />
      <MarkdownView source={status.rest} streaming={streaming} />
    </div>
  );
}

/**
 * A server approval waits only for its own decision to be sent; a command line waits for the
 * chat, since approving it runs the line through the chat's own request.
 */
function decisionBusy(message: ChatMessage, chatBusy: boolean): boolean {
  if (message.confirmCmd?.startsWith("approval:")) return message.decision?.sending === true;
  return chatBusy;
}

/** A server approval with files writes them; a command line runs; any other approval is simply allowed. */
function decisionAction(message: ChatMessage): DecisionAction {
  if (!message.confirmCmd?.startsWith("approval:")) return "run";
  return message.patch && message.patch.length > 0 ? "apply" : "approve";
}

export function MessageView({ message, busy, onOption, onApprove, onReject, onApplyCode }: MessageViewProps) {
  const streaming = !!message.streaming;
  const content = useThrottledText(typeof message.content === "string" ? message.content : "", streaming);
  const parts = useMemo(() => messageParts({ ...message, content }), [message, content]);
  // Streamed text is not final yet, and a project search answer only quotes the files.
  const quotes = streaming || !!message.knowledge;
  const actions = useMemo<RenderActions>(
    () => (quotes ? NO_APPLY : { applyEnabled: true, onApplyCode }),
    [quotes, onApplyCode],
  );

  if (message.reasoning) return <ReasoningBlock text={message.reasoning} tokens={message.reasoning_tokens} />;
  if (message.toolItems && message.toolItems.length > 0) return <ToolGroup items={message.toolItems} />;
  if (parts.tool) {
    return (
      <RenderActionsContext.Provider value={actions}>
        <ToolCard kind={parts.tool.kind} head={parts.tool.head} body={parts.tool.body} />
      </RenderActionsContext.Provider>
    );
  }

  const role = message.role;
  const decision = role === "assistant" && !!message.confirmCmd;
  const decided = role === "assistant" && !decision && message.decided ? message.decided : null;
  const hasOptions = role === "assistant" && parts.options.length > 0;
  const plainReply = role === "assistant" && !decision && !decided && !hasOptions;

  return (
    <div class={`rd-message rd-message-${role}`}>
      <div class={`rd-bubble rd-bubble-${role}${message.queued ? " rd-queued" : ""}`}>
        {role === "user" && (
          <span class="rd-user-mark" aria-hidden="true">
            {"\u203A"}
          </span>
        )}
        <div class="rd-bubble-content">
          {role === "user" ? (
            attachedLine(parts.text) ? (
              <div class="rd-plain">
                <StatusText text={parts.text} />
              </div>
            ) : (
              <PastedText content={parts.text} />
            )
          ) : role === "system" || !plainReply ? (
            <div class="rd-plain">
              <StatusText text={parts.text} />
            </div>
          ) : (
            <RenderActionsContext.Provider value={actions}>
              <StatusMarkdown text={parts.text} streaming={streaming} />
            </RenderActionsContext.Provider>
          )}
          {parts.footer !== null && (
            <p class="rd-report-footer" title={t("renderReportFooter")}>
              <Bot size={14} aria-hidden="true" />
              <span>{parts.footer}</span>
            </p>
          )}
          {hasOptions && (
            <div class="rd-options">
              {parts.options.map((option, index) => (
                <button
                  key={index}
                  type="button"
                  class="rd-option"
                  disabled={busy}
                  onClick={() => {
                    if (!streaming) onOption(option);
                  }}
                >
                  {option}
                </button>
              ))}
            </div>
          )}
          {decision && (
            <>
              <PatchReview
                entries={message.patch ?? []}
                approvalId={message.confirmCmd?.startsWith("approval:") ? message.confirmCmd.slice("approval:".length) : ""}
                busy={decisionBusy(message, busy)}
              />
              <PendingDecision
                key={message.confirmCmd}
                action={decisionAction(message)}
                busy={decisionBusy(message, busy)}
                error={message.decision?.error}
                onApprove={() => onApprove(message)}
                onReject={() => onReject(message)}
              />
            </>
          )}
          {decided && (
            <>
              <PatchReview entries={message.patch ?? []} approvalId="" busy={false} decided />
              <DecidedMark decided={decided} />
            </>
          )}
        </div>
      </div>
      {plainReply && !streaming && (message.meta || parts.text.length >= COPY_MESSAGE_MIN_CHARS) && (
        <div class="rd-after">
          {message.meta && <MetaLine meta={message.meta} />}
          {parts.text.length >= COPY_MESSAGE_MIN_CHARS && <CopyControl text={parts.text} label={t("copyMessage")} form="icon" />}
        </div>
      )}
      {role === "user" && message.queued && (
        <div class="rd-queued-line">
          <Hourglass size={12} aria-hidden="true" /> {t("msgQueued")}
        </div>
      )}
    </div>
  );
}
