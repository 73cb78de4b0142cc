/**
 * The chat in the workspace's main area: the messages, the status bar of the current task and
 * the composer. The store lives as long as this component; the shell's inputs steer it.
 */
import { useEffect, useMemo, useRef } from "preact/hooks";
import { MessageList } from "../render/index.ts";
import { createChatStore } from "./chat-store.ts";
import { Composer } from "./composer.tsx";
import { StatusBar } from "./status-bar.tsx";
import type { ChatMessage, ChatShellInputs } from "./types.ts";
import "./chat.css";

export function ChatArea(props: ChatShellInputs) {
  const { newChatSignal, openChatRequest, openDiagnosis, ...inputs } = props;
  const store = useMemo(() => createChatStore(inputs), []);
  store.setInputs(inputs);

  useEffect(() => () => store.dispose(), [store]);
  useEffect(() => store.openProject(props.projectId), [store, props.projectId]);

  // The shell bumps the signal for a new chat; its value at mount is where it started.
  const lastSignal = useRef(newChatSignal.value);
  const signalValue = newChatSignal.value;
  useEffect(() => {
    if (signalValue !== lastSignal.current) {
      lastSignal.current = signalValue;
      store.newChat();
    }
  }, [store, signalValue]);

  const request = openChatRequest.value;
  useEffect(() => {
    if (request) void store.openChat(request.taskId || request.chatId);
  }, [store, request]);

  // The list hands back the message object; decisions find it in the list by identity.
  const indexOf = (message: ChatMessage) => store.messages.peek().indexOf(message);

  return (
    <section class="chat-area">
      <div class="chat-messages">
        <MessageList
          messages={store.visible.value}
          busy={store.busy.value}
          onOption={store.chooseOption}
          onApprove={(m) => void store.approve(indexOf(m))}
          onReject={(m) => void store.reject(indexOf(m))}
          onApplyCode={(r) => void store.applyCode(r.name, r.code)}
        />
      </div>
      <div class="chat-bar">
        <div class="chat-column">
          <StatusBar store={store} onDiagnosis={openDiagnosis} />
          <Composer store={store} />
        </div>
      </div>
    </section>
  );
}
