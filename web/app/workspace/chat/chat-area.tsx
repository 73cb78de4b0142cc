/**
 * The chat in the workspace's main area: the messages, the status bar of the current task and
 * the composer. The store lives as long as this component; the shell's inputs steer it.
 */
import { useEffect, useMemo, useRef } from "preact/hooks";
import { MessageList, ReviewFilesContext, type ApplyCodeRequest } from "../render/index.ts";
import { createChatStore, type ChatStore } from "./chat-store.ts";
import { Composer } from "./composer.tsx";
import { StatusBar } from "./status-bar.tsx";
import { useLocalJobRunner } from "../local-jobs/index.ts";
import type { ChatMessage, ChatShellInputs } from "./types.ts";
import "./chat.css";

/**
 * The list on its own: it alone reads the streamed text, so the 25-a-second redraws of a stream
 * leave the composer and the status bar alone.
 */
function ChatMessages(props: { store: ChatStore }) {
  const { store } = props;
  // Stable handlers, so the list's memoised parts are not redrawn for a new function each time.
  const handlers = useMemo(
    () => ({
      onApprove: (message: ChatMessage) => void store.approve(message),
      onReject: (message: ChatMessage) => void store.reject(message),
      onApplyCode: (request: ApplyCodeRequest) => void store.applyCode(request.name, request.code),
    }),
    [store],
  );
  return <MessageList messages={store.visible.value} busy={store.busy.value} onOption={store.chooseOption} {...handlers} />;
}

export function ChatArea(props: ChatShellInputs) {
  const { newChatSignal, openChatRequest, openDiagnosis, ...inputs } = props;
  const store = useMemo(() => createChatStore(inputs), []);
  store.setInputs(inputs);

  const jobRunner = useLocalJobRunner(props.localDir, store.notice, props.tasks);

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

  return (
    <section class="chat-area">
      <div class="chat-messages">
        <ReviewFilesContext.Provider value={props.reviewFiles ?? null}>
          <ChatMessages store={store} />
        </ReviewFilesContext.Provider>
      </div>
      <div class="chat-bar">
        <div class="chat-column">
          <StatusBar store={store} onDiagnosis={openDiagnosis} jobRunner={jobRunner} />
          <Composer store={store} />
        </div>
      </div>
    </section>
  );
}
