/**
 * The chat's scrolling list. It follows the bottom while the user is there (new messages and
 * growing content keep it pinned), counts what arrives while the user reads further up, and
 * offers a jump back with that count. A long history is drawn from its end, a screenful first
 * (see use-history-window.ts).
 */
import { Component } from "preact";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import { ArrowDown } from "lucide-preact";
import { t } from "../../../lib/i18n/index.ts";
import { useReducedMotion } from "../../../components/use-reduced-motion.ts";
import type { ChatMessage } from "../chat/types.ts";
import type { ApplyCodeRequest, MessageListProps } from "./message-list-props.ts";
import { afterMessages, afterScroll, INITIAL_FOLLOW, type FollowState } from "./follow-bottom.ts";
import { MessageView, type MessageViewProps } from "./message-view.tsx";
import { useHistoryWindow } from "./use-history-window.ts";
import "./render.css";

/**
 * One list entry, redrawn only when its message or the busy flag changes: the chat replaces the
 * list on every streamed step, and the messages before the streamed one stay as they were.
 */
class MessageItem extends Component<MessageViewProps> {
  override shouldComponentUpdate(next: MessageViewProps) {
    return next.message !== this.props.message || next.busy !== this.props.busy;
  }
  override render() {
    return (
      <div class="rd-item">
        <MessageView {...this.props} />
      </div>
    );
  }
}

export function MessageList(props: MessageListProps) {
  const { messages, busy } = props;
  // Handlers may be new functions on every draw of the chat; the entries get stable ones that
  // call the latest, so that unchanged entries need not be redrawn.
  const latest = useRef(props);
  latest.current = props;
  const handlers = useMemo(
    () => ({
      onOption: (text: string) => latest.current.onOption(text),
      onApprove: (message: ChatMessage) => latest.current.onApprove(message),
      onReject: (message: ChatMessage) => latest.current.onReject(message),
      onApplyCode: (request: ApplyCodeRequest) => latest.current.onApplyCode(request),
    }),
    [],
  );
  const scroller = useRef<HTMLDivElement>(null);
  const column = useRef<HTMLDivElement>(null);
  const [follow, setFollow] = useState<FollowState>(INITIAL_FOLLOW);
  const followRef = useRef(follow);
  followRef.current = follow;
  const previousCount = useRef(0);
  // While a smooth jump runs, the positions it passes through must not stop the following.
  const smoothJump = useRef(false);
  const reducedMotion = useReducedMotion();

  const stored = messages.filter((message) => !message.streaming);
  const streamed = messages.filter((message) => message.streaming);

  const jumpToEnd = (behavior: ScrollBehavior) => {
    const element = scroller.current;
    if (!element) return;
    if (behavior === "smooth" && typeof element.scrollTo === "function") element.scrollTo({ top: element.scrollHeight, behavior });
    else element.scrollTop = element.scrollHeight;
  };

  const gap = useRef<HTMLDivElement>(null);
  const drawn = useHistoryWindow(stored, {
    scroller,
    gap,
    following: () => followRef.current.following,
    jumping: () => smoothJump.current,
    keepAtEnd: () => jumpToEnd("instant"),
  });
  const start = drawn.start;

  useLayoutEffect(() => {
    const count = stored.length;
    const last = stored[count - 1];
    // Another chat opened in the list starts at its end, whatever was read in the one before.
    const before = drawn.fresh ? 0 : previousCount.current;
    const step = afterMessages(drawn.fresh ? INITIAL_FOLLOW : followRef.current, before, count, last?.role === "user");
    previousCount.current = count;
    if (step.state.following !== followRef.current.following || step.state.unread !== followRef.current.unread) {
      followRef.current = step.state;
      setFollow(step.state);
    }
    if (step.jump) jumpToEnd("instant");
  }, [messages]);

  // Growth of what is already shown (streamed text, an opened card) keeps a following list pinned.
  useEffect(() => {
    const element = column.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => {
      if (!followRef.current.following) return;
      // A smooth jump under way is sent on to the new end, so that it lands at the true end.
      jumpToEnd(smoothJump.current ? "smooth" : "instant");
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  // Where the last scroll event left the list, to tell a reader moving up from text growing below.
  const lastTop = useRef(0);
  const onScroll = () => {
    const element = scroller.current;
    if (!element) return;
    drawn.onScroll();
    const movedUp = element.scrollTop < lastTop.current - 1;
    lastTop.current = element.scrollTop;
    const distance = element.scrollHeight - element.scrollTop - element.clientHeight;
    if (smoothJump.current) {
      if (distance >= 1) return;
      smoothJump.current = false;
    }
    const next = afterScroll(followRef.current, distance, movedUp);
    if (next.following !== followRef.current.following || next.unread !== followRef.current.unread) {
      followRef.current = next;
      setFollow(next);
    }
  };

  const onJump = () => {
    const next = { following: true, unread: 0 };
    followRef.current = next;
    setFollow(next);
    smoothJump.current = !reducedMotion;
    jumpToEnd(reducedMotion ? "instant" : "smooth");
  };

  // The user taking over the wheel or the keys ends a smooth jump at once.
  const stopSmooth = useCallback(() => {
    smoothJump.current = false;
  }, []);

  const renderMessage = (message: ChatMessage, index: number) => (
    <MessageItem key={index} message={message} busy={busy} {...handlers} />
  );

  return (
    <div class="rd-list-frame">
      <div
        ref={scroller}
        class="rd-list"
        role="region"
        tabIndex={0}
        aria-label={t("renderMessages")}
        onScroll={onScroll}
        onWheel={stopSmooth}
        onTouchStart={stopSmooth}
        onKeyDown={stopSmooth}
      >
        <div ref={column} class="rd-column">
          {messages.length === 0 ? (
            <div class="rd-card rd-greeting">{t("desktopGreeting")}</div>
          ) : (
            <>
              <div ref={gap} class="rd-history-gap" style={{ height: `${drawn.gapPx}px` }} aria-hidden="true" />
              {stored.slice(start).map((message, index) => renderMessage(message, start + index))}
              {streamed.map((message, index) => renderMessage(message, stored.length + index))}
            </>
          )}
        </div>
      </div>
      {!follow.following && (
        <button type="button" class="rd-jump" aria-label={t("scrollToBottom")} title={t("scrollToBottom")} onClick={onJump}>
          <ArrowDown size={16} aria-hidden="true" />
          {follow.unread > 0 && <span class="rd-jump-count">{follow.unread}</span>}
        </button>
      )}
      <div class="rd-sr-only" aria-live="polite">
        {follow.unread > 0 ? `${t("newMessagesBelow")}: ${follow.unread}` : ""}
      </div>
    </div>
  );
}
