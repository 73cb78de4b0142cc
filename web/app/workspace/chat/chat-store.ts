/**
 * The chat's state and commands: composing, routing, sending, the queue, stopping, decisions,
 * attachments, applying code, and which task is current (with the follower that polls and
 * streams it). The message list is replaced as a whole on every change, so every reader sees
 * one consistent list and history storage sees every change.
 */
import { batch, computed, effect, signal } from "@preact/signals";
import type { ChatReply, CreateTaskBody, Task } from "@quorix/protocol";
import { api, isDesktop } from "../../../lib/api.ts";
import { isAbsolutePath, textToBase64, saveLocalFile } from "../../../lib/agent.ts";
import { locale, t } from "../../../lib/i18n/index.ts";
import { describeApiError } from "./api-error.ts";
import { storeAttachments, uploadedFilesPrompt } from "./attachments.ts";
import {
  clearHistory, loadAutoExec, loadHistory, loadKnowledgeMode, loadModelChoice, loadTaskId, saveAutoExec, saveHistory,
  saveKnowledgeMode, saveTaskId,
} from "./history.ts";
import { runLocally } from "./local-run.ts";
import { modelCatalogue, replyMeta } from "./reply-meta.ts";
import { composeSubmitText, executionOs, routeSend, routeSubmit, taskTitle } from "./router.ts";
import { publishCurrentTask } from "./current-task.ts";
import { freshFollowState, TaskFollower, type FollowState } from "./task-follow.ts";
import type { ChatMessage, ChatShellInputs } from "./types.ts";

export const STOP_LOCK_MS = 4000;

/** The fixed text that carries what the user typed while the chat was busy. */
export const QUEUE_PREFIX = "Дополнительная информация от пользователя — учти её при дальнейшей работе:";

const isAbort = (error: unknown) => error instanceof DOMException && error.name === "AbortError";

/** Where a file of the project lives for the service: the folder without "/workspace", then the name. */
export function serverFilePath(projectDir: string, name: string): string {
  const folder = projectDir.replace(/^\/workspace(?:\/|$)/, "");
  return folder ? folder + "/" + name : name;
}

export type ChatInputs = Omit<ChatShellInputs, "newChatSignal" | "openChatRequest">;

export function createChatStore(initial: ChatInputs) {
  let inputs = initial;

  const messages = signal<ChatMessage[]>([]);
  const streamText = signal("");
  const input = signal("");
  const pasted = signal<string[]>([]);
  const previewIndex = signal<number | null>(null);
  const queue = signal<string[]>([]);
  const sending = signal(false);
  const uploading = signal(false);
  const stopping = signal(false);
  const knowledgeMode = signal(false);
  const autoExec = signal(loadAutoExec());
  const taskId = signal("");
  const statusLine = signal("");
  const elapsed = signal<number | null>(null);
  const busy = computed(() => sending.value || uploading.value);

  /** The project whose history the list belongs to; "" keeps nothing. */
  let projectKey = "";
  let historyLoaded = false;
  let follow: FollowState = freshFollowState(false);
  let request: AbortController | null = null;
  let follower: TaskFollower | null = null;
  /** Messages that came from the stream, so the report that repeats them can take their place. */
  const streamed = new WeakSet<ChatMessage>();
  const disposers: Array<() => void> = [];

  // ---- the list -------------------------------------------------------------------------

  const append = (...added: ChatMessage[]) => {
    if (added.length > 0) messages.value = [...messages.value, ...added];
  };
  const notice = (content: string) => append({ role: "system", content });

  /**
   * Event messages from a poll. A report the stream already showed replaces the streamed copy,
   * so the chat shows the report once (with its footer) rather than twice.
   */
  const appendFromEvents = (added: ChatMessage[], reportTexts: string[]) => {
    let list = messages.value;
    for (const report of reportTexts) {
      list = list.filter((m) => !(streamed.has(m) && m.content !== "" && report.endsWith(m.content)));
    }
    messages.value = [...list, ...added];
  };

  disposers.push(
    effect(() => {
      const list = messages.value;
      if (historyLoaded) saveHistory(projectKey, list);
    }),
  );

  // ---- the current task -----------------------------------------------------------------

  const setTask = (id: string) => {
    taskId.value = id;
    saveTaskId(projectKey, id);
  };

  const clearTaskProgress = () => {
    follow.lastStatus = null;
    follow.startTime = null;
    statusLine.value = "";
    elapsed.value = null;
  };

  /**
   * Stops following the current task now. Called before the list is replaced, so text that had
   * already streamed lands in the chat it belongs to, not in the one replacing it.
   */
  const stopFollowing = () => {
    const stopping = follower;
    follower = null;
    stopping?.stop();
  };

  disposers.push(
    effect(() => {
      const id = taskId.value;
      publishCurrentTask(id);
      stopFollowing();
      if (!id) {
        elapsed.value = null;
        return;
      }
      const next = new TaskFollower(id, {
        currentTaskId: () => taskId.peek(),
        state: () => follow,
        append: appendFromEvents,
        appendStreamed: (text) => {
          const message: ChatMessage = { role: "assistant", content: text };
          streamed.add(message);
          append(message);
        },
        setStatusLine: (text) => (statusLine.value = text),
        setElapsed: (ms) => (elapsed.value = ms),
        setStreamText: (text) => (streamText.value = text),
        ended: (text) => {
          stopFollowing();
          batch(() => {
            notice(text);
            setTask("");
            clearTaskProgress();
          });
        },
      });
      follower = next;
      next.start();
    }),
  );

  /** Forgets the current task; its follower stops with it. */
  const forgetTask = () => {
    stopFollowing();
    setTask("");
    clearTaskProgress();
  };

  // ---- projects, new chats, opened chats ------------------------------------------------

  /** Shows the chat of `projectId` (or an empty one without a project). */
  const openProject = (projectId: string) => {
    stopFollowing();
    batch(() => {
      historyLoaded = false;
      projectKey = projectId;
      follow = freshFollowState(false);
      taskId.value = "";
      statusLine.value = "";
      messages.value = loadHistory(projectId);
      knowledgeMode.value = loadKnowledgeMode(projectId);
      autoExec.value = loadAutoExec();
      historyLoaded = projectId !== "";
      taskId.value = loadTaskId(projectId);
    });
  };

  const newChat = () => {
    batch(() => {
      forgetTask();
      messages.value = [];
      clearHistory(projectKey);
      notice("✅ " + t("newChatDone"));
    });
  };

  const openChat = async (chatId: string) => {
    if (!chatId || chatId === taskId.peek()) return;
    let history: Array<{ role?: unknown; content?: unknown }>;
    try {
      history = await api.get("/chat/" + encodeURIComponent(chatId));
    } catch {
      return;
    }
    if (!Array.isArray(history)) return;
    stopFollowing();
    batch(() => {
      messages.value = history
        .filter((m) => (m.role === "user" || m.role === "assistant" || m.role === "system") && typeof m.content === "string")
        .map((m) => ({ role: m.role as ChatMessage["role"], content: m.content as string }));
      follow = freshFollowState(false);
      statusLine.value = "";
      setTask(chatId);
    });
  };

  // ---- sending --------------------------------------------------------------------------

  /** Runs a shell line on this computer; false when nothing could take it. */
  const runShellLine = async (line: string): Promise<boolean> => {
    const outcome = await runLocally(line, inputs.localDir);
    if (outcome.kind === "unhandled") return false;
    if (outcome.kind === "needs-approval") {
      append({ role: "assistant", content: "$ " + outcome.command, confirmCmd: outcome.command });
      return true;
    }
    inputs.printLocalOutput(outcome.echo);
    notice(outcome.notice);
    return true;
  };

  const createTask = async (text: string, signal: AbortSignal) => {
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
    const task = await api.post<Task>("/tasks", body, { signal });
    const created = Date.parse(task.created_at);
    batch(() => {
      follow = freshFollowState(true, task.status, Number.isNaN(created) ? Date.now() : created);
      elapsed.value = 0;
      statusLine.value = "";
      setTask(task.id);
      notice("🚀 " + t("taskStarted", { title: task.title }));
    });
  };

  const askChat = async (text: string, withTask: boolean, signal: AbortSignal) => {
    const body: Record<string, unknown> = { content: text, language: locale.value === "en" ? "en" : "ru" };
    if (withTask) body.task_id = taskId.peek();
    const [reply, models] = await Promise.all([api.post<ChatReply>("/chat", body, { signal }), modelCatalogue()]);
    append({ role: "assistant", content: typeof reply.content === "string" ? reply.content : "", meta: replyMeta(reply, models) });
  };

  const askKnowledge = async (text: string, signal: AbortSignal) => {
    notice("🔍 " + t("ragRouted"));
    const answer = await api.post<{ answer?: unknown; sources?: Array<{ file_path?: unknown }> }>(
      "/projects/knowledge/ask",
      { query: text, project_dir: inputs.projectDir },
      { signal },
    );
    const paths = (Array.isArray(answer.sources) ? answer.sources : [])
      .map((s) => (s && typeof s.file_path === "string" ? s.file_path : ""))
      .filter((p) => p !== "");
    const body = typeof answer.answer === "string" ? answer.answer : "";
    append({ role: "assistant", content: paths.length > 0 ? body + "\n\n**" + t("sources") + ":** " + paths.join(", ") : body });
    if (paths.length === 0) notice("💡 " + t("ragNoSources"));
  };

  /** Sends a text; typed texts are echoed, texts the chat composes itself are not. */
  const send = async (text: string, echo: boolean) => {
    if (echo) append({ role: "user", content: text });
    const route = routeSend(text, { knowledgeMode: knowledgeMode.peek(), hasTask: taskId.peek() !== "" });
    if (route === "shell") {
      if (await runShellLine(text)) return;
      inputs.command(text);
      notice("→ " + t("sentToTerminal"));
      return;
    }
    const controller = new AbortController();
    request = controller;
    sending.value = true;
    try {
      if (route === "knowledge") await askKnowledge(text, controller.signal);
      else if (route === "follow-up") await askChat(text, true, controller.signal);
      else if (route === "question") await askChat(text, false, controller.signal);
      else await createTask(text, controller.signal);
    } catch (error) {
      notice(isAbort(error) ? t("abortedMsg") : describeApiError(error));
    } finally {
      if (request === controller) request = null;
      sending.value = false;
    }
  };

  // What was typed while busy goes out as one message as soon as the chat is free again.
  disposers.push(
    effect(() => {
      if (sending.value || uploading.value || queue.value.length === 0) return;
      const joined = queue.value.join("\n");
      queue.value = [];
      void send(QUEUE_PREFIX + "\n" + joined, false);
    }),
  );

  const runSlash = (name: string, argument: string) => {
    if (name === "clear") {
      batch(() => {
        forgetTask();
        messages.value = [];
        clearHistory(projectKey);
        notice("✅ " + t("cmdExecuted", { cmd: "/clear" }) + " — " + t("chatCleared"));
      });
      return;
    }
    if (name === "search") {
      knowledgeMode.value = true;
      saveKnowledgeMode(projectKey, true);
      notice("✅ " + t("cmdExecuted", { cmd: "/search" }) + " — " + t("ragOn"));
      return;
    }
    inputs.command(name, argument);
    notice("✅ " + t("cmdExecuted", { cmd: "/" + name + (argument ? " " + argument : "") }));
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
        notice("❓ " + t("cmdUnknown", { cmd: action.word }));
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

  // ---- stopping -------------------------------------------------------------------------

  /** The status bar's stop: cancels the current task, at most once per 4 seconds. */
  const stopTask = async () => {
    const id = taskId.peek();
    if (stopping.peek() || !id) return;
    stopping.value = true;
    request?.abort();
    try {
      await api.post("/tasks/" + encodeURIComponent(id) + "/cancel", {});
      notice("⏹ " + t("stopRequested"));
    } catch (error) {
      notice("⚠ " + t("localCancelFailed", { why: error instanceof Error ? error.message : String(error) }));
    } finally {
      setTimeout(() => (stopping.value = false), STOP_LOCK_MS);
    }
  };

  /** The composer's stop: ends the request in flight, and the task with it. */
  const stopComposer = () => {
    request?.abort();
    const id = taskId.peek();
    if (id) void api.post("/tasks/" + encodeURIComponent(id) + "/cancel", {}).catch(() => {});
  };

  // ---- decisions ------------------------------------------------------------------------

  const withoutDecision = (index: number): string | null => {
    const message = messages.peek()[index];
    if (!message || !message.confirmCmd) return null;
    const list = [...messages.peek()];
    const { confirmCmd, ...rest } = message;
    list[index] = rest;
    messages.value = list;
    return confirmCmd;
  };

  const decideApproval = async (approvalId: string, decision: "approved" | "rejected") => {
    sending.value = true;
    try {
      await api.post("/approvals/" + encodeURIComponent(approvalId) + "/decide", { decision });
    } catch (error) {
      notice(describeApiError(error));
    } finally {
      sending.value = false;
    }
  };

  const approve = async (index: number) => {
    if (busy.peek()) return;
    const pending = withoutDecision(index);
    if (pending === null) return;
    if (pending.startsWith("approval:")) return decideApproval(pending.slice("approval:".length), "approved");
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

  const reject = async (index: number) => {
    if (busy.peek()) return;
    const pending = withoutDecision(index);
    if (pending !== null && pending.startsWith("approval:")) await decideApproval(pending.slice("approval:".length), "rejected");
  };

  // ---- attachments, code, options -------------------------------------------------------

  const attach = async (files: readonly File[]) => {
    if (busy.peek() || files.length === 0) return;
    uploading.value = true;
    let notes: string[] = [];
    try {
      notes = await storeAttachments(files, {
        localDir: inputs.localDir,
        projectDir: inputs.projectDir,
        notice,
        userMessage: (content) => append({ role: "user", content }),
      });
    } finally {
      uploading.value = false;
    }
    if (notes.length > 0) void send(uploadedFilesPrompt(notes), false);
  };

  /** Writes a code block into the project: the local folder on the desktop, else the service's. */
  const applyCode = async (fileName: string, code: string) => {
    const name = fileName.replace(/^\/+/, "");
    if (!name) return;
    const done = () => {
      inputs.openFile(name);
      notice("✓ " + t("fileUpdated") + ": " + name);
    };
    if (isDesktop() && inputs.localDir) {
      if (await saveLocalFile(inputs.localDir + "/" + name, textToBase64(code), inputs.localDir)) return done();
    }
    try {
      await api.post("/workspace/file", { path: serverFilePath(inputs.projectDir, name), content: code });
      done();
    } catch (error) {
      notice(describeApiError(error));
    }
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
    streamText.value === "" ? messages.value : [...messages.value, { role: "assistant", content: streamText.value, streaming: true }],
  );

  return {
    messages, visible, streamText, input, pasted, previewIndex, queue, sending, uploading, stopping, busy,
    knowledgeMode, autoExec, taskId, statusLine, elapsed,
    setInputs: (next: ChatInputs) => void (inputs = next),
    notice,
    openProject, newChat, openChat, submit, stopTask, stopComposer, approve, reject, attach, applyCode, chooseOption,
    addPasted, removePasted, togglePreview, lastTyped, setKnowledgeMode, setAutoExec,
    dispose() {
      stopFollowing();
      for (const dispose of disposers) dispose();
      request?.abort();
      publishCurrentTask("");
    },
  };
}

export type ChatStore = ReturnType<typeof createChatStore>;
