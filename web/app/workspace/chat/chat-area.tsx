/**
 * The chat in the workspace's main area: the messages, the status bar of the current task and
 * the composer. The store lives as long as this component; the shell's inputs steer it.
 */
import { useEffect, useMemo, useRef } from "preact/hooks";
import { createChatStore } from "./chat-store.ts";
import { Composer } from "./composer.tsx";
import { PlainList } from "./plain-list.tsx";
import { StatusBar } from "./status-bar.tsx";
import type { ChatMessage, ChatShellInputs } from "./types.ts";
import "./chat.css";

export function ChatArea(props: ChatShellInputs) {
  const { newChatSignal, openChatRequest, ...inputs } = props;
  const store = useMemo(() => createChatStore(inputs), []);
  store.setInputs(inputs);

  useEffect(() => () => store.dispose(), [store]);
  useEffect(() => store.openProject(props.projectId), [store, props.projectId]);

  // The shell bumps the signal for a new chat; its first value is where it started.
  const firstSignal = useRef(newChatSignal.value);
  const signalValue = newChatSignal.value;
  useEffect(() => {
    if (signalValue !== firstSignal.current) {
      firstSignal.current = signalValue;
      store.newChat();
    }
  }, [store, signalValue]);

  const request = openChatRequest.value;
  useEffect(() => {
    if (request) void store.openChat(request.taskId || request.chatId);
  }, [store, request]);

  const indexOf = (message: ChatMessage) => store.messages.peek().indexOf(message);

  return (
    <section class="chat-area">
      <div class="chat-scroll">
        <div class="chat-column">
          <PlainList
            messages={store.visible.value}
            busy={store.busy.value}
            onApprove={(m) => void store.approve(indexOf(m))}
            onReject={(m) => void store.reject(indexOf(m))}
          />
        </div>
      </div>
      <div class="chat-bar">
        <div class="chat-column">
          <StatusBar store={store} />
          <Composer store={store} />
        </div>
      </div>
    </section>
  );
}
