/**
 * The chat's state and commands: composing, routing, sending, the queue, stopping, decisions,
 * attachments, applying code, and which task is followed. The chat itself is one `ChatState`
 * changed only through the reducer; the message list is derived from it.
 *
 * Every request remembers the chat it started in (the project and the chat's turn). An answer
 * for a chat that is no longer on screen changes that chat's stored history, never the chat the
 * person looks at now.
 */
import { batch, computed, effect, signal } from "@preact/signals";
import type { ChatReply, CreateTaskBody, ServerChatMessage, Task, TaskEvent } from "@quorix/protocol";
import { ApiError, api, isDesktop } from "../../../lib/api.ts";
import { isAbsolutePath } from "../../../lib/agent.ts";
import { locale, t } from "../../../lib/i18n/index.ts";
import { stripWorkspaceRoot } from "../../../lib/workspace-path.ts";
import { showToast } from "../../../components/toast-store.ts";
import { apiErrorNotice, describeApiError } from "./api-error.ts";
import { agentChoice } from "./agent-choice.ts";
import { storeAttachments, uploadedFilesPrompt } from "./attachments.ts";
import { chatMessages, chatReducer, EMPTY_CHAT, fromStored, toStored, type ChatAction, type ChatState, type DeriveMemo } from "./chat-reducer.ts";
import { createOnce } from "./creating-request.ts";
import {
  clearHistory, loadAutoExec, loadDraft, loadHistory, loadKnowledgeMode, loadModelChoice, loadTaskId, saveAutoExec, saveDraft,
  saveHistory, saveKnowledgeMode, saveTaskId,
} from "./history.ts";
import { runLocally } from "./local-run.ts";
import { modelCatalogue, replyMeta } from "./reply-meta.ts";
import { composeSubmitText, executionOs, routeSend, routeSubmit, taskTitle, type SendRoute } from "./router.ts";
import { publishCurrentTask } from "./current-task.ts";
import { TaskFollower } from "./task-follow.ts";
import type { ChatMessage, ChatShellInputs } from "./types.ts";
import { inCurrentLanguage, noticeMessage, noticeString, type NoticeText } from "./notice-text.ts";

export const STOP_LOCK_MS = 4000;
/** A task made by an earlier try is recognised when made this long before the first try or later. */
export const CLOCK_SKEW_MS = 60_000;

/** The fixed text that carries what the user typed while the chat was busy. */
export const QUEUE_PREFIX = "Дополнительная информация от пользователя — учти её при дальнейшей работе:";

const isAbort = (error: unknown) => error instanceof DOMException && error.name === "AbortError";

/** Where a file of the project lives for the service: the folder without "/workspace", then the name. */
export function serverFilePath(projectDir: string, name: string): string {
  const folder = stripWorkspaceRoot(projectDir);
  return folder ? folder + "/" + name : name;
}

export type ChatInputs = Omit<ChatShellInputs, "newChatSignal" | "openChatRequest">;

/** Where a request started: the project and the chat's turn there. */
interface Origin {
  project: string;
  turn: number;
  taskId: string;
}

/** The stored chat of a project that is not on screen, changed by the reducer and stored again. */
function updateStoredChat(projectId: string, actions: readonly ChatAction[]): void {
  if (!projectId) return;
  const before = fromStored(loadHistory(projectId), loadTaskId(projectId));
  const after = actions.reduce(chatReducer, before);
  saveHistory(projectId, toStored(after));
  saveTaskId(projectId, after.live?.id ?? "");
}

export function createChatStore(initial: ChatInputs) {
  let inputs = initial;

  const chat = signal<ChatState>(EMPTY_CHAT);
  const memo: DeriveMemo = new Map();
  const messages = computed(() => chatMessages(chat.value, memo));
  const streamText = signal("");
  const streamLost = signal(false);
  const input = signal("");
  const pasted = signal<string[]>([]);
  const previewIndex = signal<number | null>(null);
  const queue = signal<string[]>([]);
  const sending = signal(false);
  const uploading = signal(false);
  const stopping = signal(false);
  const resuming = signal(false);
  const knowledgeMode = signal(false);
  const autoExec = signal(loadAutoExec());
  const taskId = computed(() => chat.value.live?.id ?? "");
  const taskStatus = computed(() => chat.value.live?.status ?? null);
  const statusLine = computed(() => chat.value.live?.statusLine ?? "");
  const ended = computed(() => chat.value.ended);
  const elapsed = signal<number | null>(null);
  const busy = computed(() => sending.value || uploading.value);

  /** The project whose history the chat belongs to; "" keeps nothing. */
  let projectKey = "";
  /**
   * Per project, bumped whenever another chat of that project takes its place (a new chat, a
   * cleared one, one opened from the sidebar), so late answers know whether their chat still exists.
   */
  const turns = new Map<string, number>();
  const turnOf = (project: string) => turns.get(project) ?? 0;
  let historyLoaded = false;
  let request: { controller: AbortController; origin: Origin } | null = null;
  let follower: TaskFollower | null = null;
  const disposers: Array<() => void> = [];

  const dispatch = (action: ChatAction) => {
    chat.value = chatReducer(chat.peek(), action);
  };
  const append = (...added: ChatMessage[]) => dispatch({ type: "append", messages: added });
  // A notice is kept by dictionary key when it has one, so it follows a change of language.
  const notice = (content: string | NoticeText) => append(typeof content === "string" ? { role: "system", content } : noticeMessage(content));

  // A failed request's line: our own texts by key, the service's sentence as it came.
  const failureNotice = (error: unknown): ChatMessage => {
    const why = apiErrorNotice(error);
    return typeof why === "object" ? noticeMessage(why) : { role: "system", content: String(why) };
  };

  const origin = (): Origin => ({ project: projectKey, turn: turnOf(projectKey), taskId: taskId.peek() });
  const onScreen = (from: Origin) => from.project === projectKey && from.turn === turnOf(projectKey);

  /**
   * Applies what an answer means to the chat it belongs to: the screen's when that chat is still
   * shown, else the stored chat of its project (when that still follows the same task, or none).
   */
  const deliver = (from: Origin, actions: readonly ChatAction[]) => {
    if (onScreen(from)) {
      batch(() => actions.forEach(dispatch));
      return;
    }
    // Another chat of the project took its place, or the project kept nothing: the answer has no chat left.
    if (from.project === projectKey || !from.project || from.turn !== turnOf(from.project)) return;
    if (loadTaskId(from.project) !== from.taskId) return;
    updateStoredChat(from.project, actions);
  };

  disposers.push(
    effect(() => {
      const state = chat.value;
      if (historyLoaded) saveHistory(projectKey, toStored(state));
    }),
  );
  disposers.push(
    effect(() => {
      const text = input.value;
      if (historyLoaded) saveDraft(projectKey, text);
    }),
  );

  // ---- the followed task ------------------------------------------------------------------

  /** Stops following now; text that had already streamed whole lands in the chat it belongs to. */
  const stopFollowing = () => {
    const stopping = follower;
    follower = null;
    stopping?.stop();
  };

  disposers.push(
    effect(() => {
      const id = taskId.value;
      publishCurrentTask(id);
      if (historyLoaded) saveTaskId(projectKey, id);
      stopFollowing();
      elapsed.value = null;
      if (!id) return;
      const next = new TaskFollower(id, {
        live: () => chat.peek().live,
        dispatch,
        setElapsed: (ms) => (elapsed.value = ms),
        setStreamText: (text) => (streamText.value = text),
        setStreamLost: (lost) => (streamLost.value = lost),
      });
      follower = next;
      next.start();
    }),
  );

  /**
   * Another chat takes the screen: requests of the old one go on, but no longer steer this one.
   * `replaced` says the old chat is gone for good (not just out of sight in another project).
   */
  const leaveChat = (replaced: boolean) => {
    stopFollowing();
    if (replaced) turns.set(projectKey, turnOf(projectKey) + 1);
    request = null;
    batch(() => {
      sending.value = false;
      queue.value = [];
      streamText.value = "";
      streamLost.value = false;
    });
    memo.clear();
  };

  // ---- projects, new chats, opened chats ------------------------------------------------

  /** Shows the chat of `projectId` (or an empty one without a project). */
  const openProject = (projectId: string) => {
    // Text typed before any project was known (the list had not loaded) follows into the project
    // that arrives, unless that project has a draft of its own.
    const carried = projectKey === "" ? input.peek() : "";
    leaveChat(false);
    batch(() => {
      historyLoaded = false;
      projectKey = projectId;
      chat.value = projectId ? fromStored(loadHistory(projectId), loadTaskId(projectId)) : EMPTY_CHAT;
      knowledgeMode.value = loadKnowledgeMode(projectId);
      autoExec.value = loadAutoExec();
      input.value = loadDraft(projectId) || carried;
      historyLoaded = projectId !== "";
    });
  };

  const newChat = () => {
    leaveChat(true);
    batch(() => {
      chat.value = EMPTY_CHAT;
      clearHistory(projectKey);
      notice({ icon: "✅", key: "newChatDone" });
    });
  };

  const openChat = async (chatId: string) => {
    if (!chatId || chatId === taskId.peek()) return;
    const from = origin();
    const path = encodeURIComponent(chatId);
    let history: ServerChatMessage[];
    let events: TaskEvent[];
    let task: Task | null;
    try {
      [history, events, task] = await Promise.all([
        api.get<ServerChatMessage[]>("/chat/" + path),
        api.get<TaskEvent[]>("/tasks/" + path + "/events").catch(() => []),
        api.get<Task>("/tasks/" + path).catch(() => null),
      ]);
    } catch {
      return;
    }
    if (!Array.isArray(history) || !onScreen(from)) return;
    leaveChat(true);
    dispatch({
      type: "chat-opened",
      taskId: chatId,
      messages: history,
      events: Array.isArray(events) ? events : [],
      prompt: typeof task?.prompt === "string" ? task.prompt : "",
    });
  };

  // ---- sending --------------------------------------------------------------------------

  /** Runs a shell line on this computer; false when nothing could take it. */
  const runShellLine = async (line: string): Promise<boolean> => {
    const from = origin();
    const outcome = await runLocally(line, inputs.localDir);
    if (outcome.kind === "unhandled") return false;
    if (outcome.kind === "needs-approval") {
      deliver(from, [{ type: "append", messages: [{ role: "assistant", content: "$ " + outcome.command, confirmCmd: outcome.command }] }]);
      return true;
    }
    if (onScreen(from)) inputs.printLocalOutput(outcome.echo);
    // The output stays in the chat as a card, whether or not the terminal is open.
    deliver(from, [{ type: "append", messages: [{ role: "assistant", content: "", toolItems: [outcome.card] }, outcome.notice] }]);
    return true;
  };

  /**
   * A task the service may have made from an earlier try whose answer was lost: same request,
   * same project, made since shortly before the first try.
   */
  const findCreatedTask = async (body: CreateTaskBody, since: number): Promise<Task | null> => {
    const query = "?q=" + encodeURIComponent(body.title.slice(0, 100)) + (body.project_id ? "&project_id=" + encodeURIComponent(body.project_id) : "");
    const tasks = await api.get<Task[]>("/tasks" + query);
    if (!Array.isArray(tasks)) return null;
    return tasks.find((task) => task.prompt === body.prompt && Date.parse(task.created_at) >= since - CLOCK_SKEW_MS) ?? null;
  };

  const createTask = async (text: string, signal: AbortSignal, from: Origin) => {
    // The typed text goes back into the input with this line, to be sent once the list is there.
    if (inputs.projectsLoaded === false && !inputs.projectId) throw new Error(t("projectsNotLoadedYet"));
    const local = isDesktop() && inputs.localDir !== "" && isAbsolutePath(inputs.localDir);
    const body: CreateTaskBody = {
      title: taskTitle(text),
      prompt: text,
      auto_resume: true,
      project_name: inputs.projectName || null,
      project_id: inputs.projectId || null,
      project_dir: local ? inputs.localDir : null,
      execution: local ? "local" : "server",
      auto_exec: autoExec.value,
    };
    if (local) body.execution_os = executionOs(navigator.userAgent);
    // Read at send time: the model picker keeps its choice in storage.
    const model = loadModelChoice();
    if (model && model !== "auto") body.model = model;
    const agent = agentChoice.peek();
    if (agent) body.agent = agent.id;
    const since = Date.now();
    const task = await createOnce({
      send: (idempotencyKey) => api.post<Task>("/tasks", body, { signal, idempotencyKey }),
      findExisting: () => findCreatedTask(body, since),
      signal,
    });
    deliver(from, [{ type: "task-created", task, prompt: text, now: Date.now() }]);
  };

  const askChat = async (text: string, withTask: boolean, signal: AbortSignal, from: Origin) => {
    const body: Record<string, unknown> = { content: text, language: locale.value === "en" ? "en" : "ru" };
    if (withTask) body.task_id = from.taskId;
    const [reply, models] = await Promise.all([
      createOnce({ send: (idempotencyKey) => api.post<ChatReply>("/chat", body, { signal, idempotencyKey }), signal }),
      modelCatalogue(),
    ]);
    const message: ChatMessage = { role: "assistant", content: typeof reply.content === "string" ? reply.content : "", meta: replyMeta(reply, models) };
    deliver(from, [{ type: "append", messages: [message] }]);
  };

  const askKnowledge = async (text: string, signal: AbortSignal, from: Origin) => {
    notice({ icon: "🔍", key: "ragRouted" });
    const answer = await api.post<{ answer?: unknown; sources?: Array<{ file_path?: unknown }> }>(
      "/projects/knowledge/ask",
      { query: text, project_dir: inputs.projectDir },
      { signal },
    );
    const paths = (Array.isArray(answer.sources) ? answer.sources : [])
      .map((s) => (s && typeof s.file_path === "string" ? s.file_path : ""))
      .filter((p) => p !== "");
    const body = typeof answer.answer === "string" ? answer.answer : "";
    // An answer from the project's files quotes them; it is not code to write anywhere.
    const added: ChatMessage[] = [{ role: "assistant", content: paths.length > 0 ? body + "\n\n**" + t("sources") + ":** " + paths.join(", ") : body, knowledge: true }];
    if (paths.length === 0) added.push(noticeMessage({ icon: "💡", key: "ragNoSources" }));
    deliver(from, [{ type: "append", messages: added }]);
  };

  /**
   * A text the person typed that was not sent goes back into the input (with what was queued
   * behind it), so pressing Enter again sends it once; nothing queued is sent as a task of its own.
   */
  const keepUnsent = (text: string) => {
    const queued = queue.peek();
    const kept = [text, ...queued, input.peek()].filter((part) => part.trim() !== "").join("\n");
    batch(() => {
      queue.value = [];
      input.value = kept;
      notice({ icon: "⚠", key: "chatNotSentKept" });
    });
  };

  /**
   * Sends a text; typed texts are echoed, texts the chat composes itself are not. `typed` is what
   * the person wrote, kept for them when the text cannot be sent ("" for the chat's own texts).
   */
  const send = async (text: string, echo: boolean, typed = echo ? text : "") => {
    if (echo) append({ role: "user", content: text });
    const route: SendRoute = routeSend(text, { knowledgeMode: knowledgeMode.peek(), hasTask: taskId.peek() !== "" });
    if (route === "shell") {
      if (await runShellLine(text)) return;
      inputs.command(text);
      notice({ icon: "→", key: "sentToTerminal" });
      return;
    }
    const controller = new AbortController();
    const from = origin();
    request = { controller, origin: from };
    sending.value = true;
    try {
      if (route === "knowledge") await askKnowledge(text, controller.signal, from);
      else if (route === "follow-up") await askChat(text, true, controller.signal, from);
      else if (route === "question") await askChat(text, false, controller.signal, from);
      else await createTask(text, controller.signal, from);
    } catch (error) {
      if (isAbort(error)) deliver(from, [{ type: "append", messages: [noticeMessage({ key: "abortedMsg" })] }]);
      else {
        deliver(from, [{ type: "append", messages: [failureNotice(error)] }]);
        if (typed !== "" && onScreen(from)) keepUnsent(typed);
      }
    } finally {
      if (request?.controller === controller) {
        request = null;
        sending.value = false;
      }
    }
  };

  // What was typed while busy goes out as one message as soon as the chat is free again.
  disposers.push(
    effect(() => {
      if (sending.value || uploading.value || queue.value.length === 0) return;
      const joined = queue.value.join("\n");
      queue.value = [];
      void send(QUEUE_PREFIX + "\n" + joined, false, joined);
    }),
  );

  /**
   * Empties the chat and offers to bring it back for a few seconds. The undo restores the chat
   * it cleared (its messages and the task it followed, on screen and in storage) only while that
   * chat is still the empty one on screen: once something new was said there, it is left alone.
   */
  const clearChat = () => {
    const cleared = chat.peek();
    const clearedIn = projectKey;
    leaveChat(true);
    batch(() => {
      chat.value = EMPTY_CHAT;
      clearHistory(projectKey);
    });
    const empty = chat.peek();
    if (cleared.settled.length === 0 && cleared.live === null) return;
    showToast(t("chatClearedToast"), "action", {
      actionLabel: t("chatClearUndo"),
      action: () => {
        if (projectKey !== clearedIn || chat.peek() !== empty) return;
        leaveChat(true);
        chat.value = cleared;
      },
    });
  };

  // A command shows what it does (the panel it opens, the search chip, the undo toast), so it
  // leaves no line of its own in the chat.
  const runSlash = (name: string, argument: string) => {
    if (name === "clear") return clearChat();
    if (name === "search") {
      knowledgeMode.value = true;
      saveKnowledgeMode(projectKey, true);
      return;
    }
    inputs.command(name, argument);
  };

  /** The composer's submit: the input and the pasted blocks, routed. */
  const submit = () => {
    const hasPastedBlocks = pasted.peek().length > 0;
    const text = composeSubmitText(input.peek(), pasted.peek());
    if (text === "") return;
    batch(() => {
      input.value = "";
      pasted.value = [];
      previewIndex.value = null;
    });
    const action = routeSubmit(text, { hasPastedBlocks, busy: busy.peek() });
    switch (action.kind) {
      case "slash":
        runSlash(action.name, action.argument);
        break;
      case "unknown":
        notice({ icon: "❓", key: "cmdUnknown", values: { cmd: action.word } });
        break;
      case "queue":
        batch(() => {
          append({ role: "user", content: action.text, queued: true });
          queue.value = [...queue.value, action.text];
        });
        break;
      case "send":
        void send(action.text, true);
        break;
    }
  };

  // ---- stopping, resuming, running again -------------------------------------------------

  /** The status bar's stop: cancels the current task, at most once per 4 seconds. */
  const stopTask = async () => {
    const id = taskId.peek();
    if (stopping.peek() || !id) return;
    const from = origin();
    stopping.value = true;
    request?.controller.abort();
    try {
      await api.post("/tasks/" + encodeURIComponent(id) + "/cancel", {});
      deliver(from, [{ type: "append", messages: [noticeMessage({ icon: "⏹", key: "stopRequested" })] }]);
    } catch (error) {
      deliver(from, [{ type: "append", messages: [noticeMessage({ icon: "⚠", key: "localCancelFailed", values: { why: apiErrorNotice(error) } })] }]);
    } finally {
      setTimeout(() => (stopping.value = false), STOP_LOCK_MS);
    }
  };

  /** The composer's stop: ends the request in flight, and the task with it. */
  const stopComposer = () => {
    request?.controller.abort();
    const id = taskId.peek();
    if (id) void api.post("/tasks/" + encodeURIComponent(id) + "/cancel", {}).catch(() => {});
  };

  /** A paused task goes on where it stopped. */
  const resumeTask = async () => {
    const id = taskId.peek();
    if (!id || resuming.peek()) return;
    const from = origin();
    resuming.value = true;
    try {
      await api.post("/tasks/" + encodeURIComponent(id) + "/resume", {});
      follower?.poll();
    } catch (error) {
      deliver(from, [{ type: "append", messages: [noticeMessage({ icon: "⚠", key: "chatResumeFailed", values: { why: apiErrorNotice(error) } })] }]);
    } finally {
      resuming.value = false;
    }
  };

  /** A failed or cancelled task's request, sent again as a new task. */
  const runAgain = () => {
    const last = ended.peek();
    if (!last || !last.prompt || busy.peek() || taskId.peek()) return;
    void send(last.prompt, true);
  };

  // ---- decisions ------------------------------------------------------------------------

  const decideApproval = async (approvalId: string, decision: "approved" | "rejected") => {
    const from = origin();
    dispatch({ type: "decision", approvalId, decision: { phase: "sending", decision } });
    try {
      await createOnce({
        send: (idempotencyKey) => api.post("/approvals/" + encodeURIComponent(approvalId) + "/decide", { decision }, { idempotencyKey }),
      });
      deliver(from, [{ type: "decision", approvalId, decision: { phase: "closed", decided: { decision, at: new Date().toISOString() } } }]);
      if (onScreen(from)) void follower?.poll();
    } catch (error) {
      const status = error instanceof ApiError ? error.status : undefined;
      // A decision the service no longer wants (expired, or made elsewhere) has nothing to retry.
      if (status === 404 || status === 409 || status === 410) {
        deliver(from, [
          { type: "decision", approvalId, decision: { phase: "closed" } },
          { type: "append", messages: [noticeMessage({ icon: "⚠", key: "chatDecisionExpired" })] },
        ]);
        return;
      }
      deliver(from, [{ type: "decision", approvalId, decision: { phase: "failed", decision, error: t("chatDecisionFailed", { why: describeApiError(error) }) } }]);
    }
  };

  const approve = async (message: ChatMessage) => {
    const pending = message.confirmCmd;
    if (!pending || message.decision?.sending) return;
    if (pending.startsWith("approval:")) return decideApproval(pending.slice("approval:".length), "approved");
    if (busy.peek()) return;
    dispatch({ type: "command-decided", message, decided: { decision: "approved", at: new Date().toISOString() } });
    if (!isDesktop()) {
      inputs.command(pending);
      return;
    }
    sending.value = true;
    try {
      if (!(await runShellLine(pending))) inputs.command(pending);
    } finally {
      sending.value = false;
    }
  };

  const reject = async (message: ChatMessage) => {
    const pending = message.confirmCmd;
    if (!pending || message.decision?.sending) return;
    if (pending.startsWith("approval:")) return decideApproval(pending.slice("approval:".length), "rejected");
    dispatch({ type: "command-decided", message, decided: { decision: "rejected", at: new Date().toISOString() } });
  };

  // ---- attachments, code, options -------------------------------------------------------

  const attach = async (files: readonly File[]) => {
    if (busy.peek() || files.length === 0) return;
    const from = origin();
    uploading.value = true;
    let notes: string[] = [];
    try {
      notes = await storeAttachments(files, {
        localDir: inputs.localDir,
        projectDir: inputs.projectDir,
        notice: (content) => deliver(from, [{ type: "append", messages: [typeof content === "string" ? { role: "system", content } : noticeMessage(content)] }]),
        userMessage: (said) => deliver(from, [{ type: "append", messages: [{ role: "user", content: noticeString(said), notice: said }] }]),
      });
    } finally {
      if (onScreen(from)) uploading.value = false;
    }
    if (notes.length > 0 && onScreen(from)) void send(uploadedFilesPrompt(notes), false);
  };

  /**
   * A code block's change was reviewed and written (the block itself reads, compares and writes
   * against the file as it is): the file opens in the editor and the chat says so.
   */
  const applyCode = async (fileName: string, _code: string) => {
    const name = fileName.replace(/^\/+/, "");
    if (!name) return;
    inputs.openFile(name);
    notice({ icon: "✓", key: "fileUpdated", tail: ": " + name });
  };

  /** An answer button: sent as if typed. */
  const chooseOption = (text: string) => {
    if (busy.peek()) return;
    input.value = text;
    submit();
  };

  // ---- composing ------------------------------------------------------------------------

  const addPasted = (text: string) => {
    pasted.value = [...pasted.value, text];
  };
  const removePasted = (index: number) => {
    batch(() => {
      pasted.value = pasted.value.filter((_, i) => i !== index);
      previewIndex.value = null;
    });
  };
  const togglePreview = (index: number) => {
    previewIndex.value = previewIndex.value === index ? null : index;
  };

  /** The latest typed message worth typing again (ArrowUp in an empty input). */
  const lastTyped = (): string | null => {
    const list = messages.peek();
    for (let i = list.length - 1; i >= 0; i--) {
      const m = list[i]!;
      if (m.role === "user" && !m.queued && m.content.trim() !== "") return m.content;
    }
    return null;
  };

  const setKnowledgeMode = (on: boolean) => {
    knowledgeMode.value = on;
    saveKnowledgeMode(projectKey, on);
  };
  const setAutoExec = (on: boolean) => {
    autoExec.value = on;
    saveAutoExec(on);
  };

  /** What the list shows: the messages and, while text streams, the transient streamed one. */
  const visible = computed<ChatMessage[]>(() =>
    streamText.value === "" ? inCurrentLanguage(messages.value) : [...inCurrentLanguage(messages.value), { role: "assistant", content: streamText.value, streaming: true }],
  );

  return {
    chat, messages, visible, streamText, streamLost, input, pasted, previewIndex, queue, sending, uploading, stopping, resuming, busy,
    knowledgeMode, autoExec, taskId, taskStatus, statusLine, elapsed, ended,
    setInputs: (next: ChatInputs) => void (inputs = next),
    notice,
    openProject, newChat, openChat, submit, runCommand: (name: string) => runSlash(name, ""), stopTask, stopComposer, resumeTask, runAgain, approve, reject, attach, applyCode, chooseOption,
    addPasted, removePasted, togglePreview, lastTyped, setKnowledgeMode, setAutoExec,
    dispose() {
      // Storage effects end first: text flushed by the closing stream must not be written back
      // after a sign-out has cleared the person's chats.
      for (const dispose of disposers) dispose();
      stopFollowing();
      request?.controller.abort();
      publishCurrentTask("");
    },
  };
}

export type ChatStore = ReturnType<typeof createChatStore>;
