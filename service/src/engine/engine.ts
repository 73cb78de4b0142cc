import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import type { ApprovalFile, LocalJobResult, PatchResult, TaskStreamMessage } from "@quorix/protocol";
import { limitsFor } from "../commerce/limits.ts";
import { resolveInside, workspaceToFs } from "../folders/workspace-paths.ts";
import { costMinor, modelById, routeModel } from "../llm/models.ts";
import type { Logger } from "../log.ts";
import { approvalForAction, createApproval, expireApprovals, getApproval } from "../store/approvals.ts";
import { cancelTaskJobs, createJob, finishJob, getJob, isFinalJob, jobForAction, type JobRow } from "../store/local-jobs.ts";
import type { StoreContext } from "../store/store-context.ts";
import { appendEvent } from "../store/task-events.ts";
import { addMessage, deleteTasks, getTask, isFinal, saveEngineState, setTaskStatus, unfinishedTaskIds, type TaskRow } from "../store/tasks.ts";
import { recordUsage } from "../store/usage.ts";
import { parseJson } from "../util.ts";
import { isRefusedCommand } from "./job-results.ts";
import { fileOutcome, recordCommand, recordFile, skipReason, taskEnd, type OutcomeRecords } from "./outcomes.ts";
import { checkSummary, composeReport, failureOf, fileSummary } from "./report.ts";
import { buildScript, commandText, languageOf, paceOf, type Action, type ScriptFile } from "./script.ts";
import { runServerCommand } from "./server-shell.ts";

/**
 * What a runner remembers between actions (kept in `tasks.engine_state`; read by the diagnosis),
 * with the record of every file and command as it went.
 */
export interface EngineState extends OutcomeRecords {
  started_ms?: number;
  model?: string;
  level?: string;
  retries?: number;
  verification?: { command: string; passed: boolean; exit_code: number | null };
  stop_reason?: string;
  stop_detail?: { decision_reason?: string; command?: string; exit_code?: number | null; retries_used?: number; stderr_first_1kb?: string };
  finish_summary?: string;
  resume_requested?: boolean;
}

/** Pace of the scripted agent; tests make it fast, demos keep it watchable. */
export interface EngineTiming {
  /** Pause between two actions of a script. */
  stepDelayMs: number;
  /** Pause between two streamed token frames (only while someone listens). */
  tokenDelayMs: number;
  /** How often a waiting task looks again at its job, approval or limits without a nudge. */
  waitPollMs: number;
  /** A local job nobody answers fails after this long. */
  localJobTimeoutMs: number;
}

/** Where the runners send a task's live frames; only sockets that are open see them. */
export interface TaskStreams {
  /** How many sockets watch the task (streaming stops when nobody does). */
  listeners(taskId: string): number;
  publish(taskId: string, kind: TaskStreamMessage["kind"], data: Record<string, unknown>): void;
}

/**
 * What the runners need from the service: the store, the task streams, the log, the workspace
 * root and the timing. The service's own context has all of it; the engine asks for no more, so
 * it stays below the HTTP areas and sockets that drive it.
 */
export interface EngineContext extends StoreContext {
  options: { engine: EngineTiming };
  log: Logger;
  streams: TaskStreams;
  workspaceRoot: string;
}

type Outcome = "next" | "stop";

const OUTPUT_LIMIT = 20_000;

function cut(text: string, max = OUTPUT_LIMIT): string {
  return text.length > max ? `${text.slice(0, max)}\n…` : text;
}

function newFileDiff(file: ScriptFile, old: string | null): string {
  const lines = file.content.replace(/\n$/, "").split("\n");
  if (old === null) return `--- /dev/null\n+++ b/${file.path}\n@@ -0,0 +1,${lines.length} @@\n${lines.map((line) => `+${line}`).join("\n")}\n`;
  const before = old.replace(/\n$/, "").split("\n");
  return `--- a/${file.path}\n+++ b/${file.path}\n@@ -1,${before.length} +1,${lines.length} @@\n${before.map((line) => `-${line}`).join("\n")}\n${lines.map((line) => `+${line}`).join("\n")}\n`;
}

/**
 * The scripted agent's run time. Each non-final task has at most one runner, an async loop over
 * its script that saves its position after every action; a service that restarts picks every
 * unfinished task up again where it stopped. Runners wait for approvals, local jobs and limits by
 * sleeping until a route nudges them (`notify`) or a poll interval passes.
 */
export class Engine {
  private readonly runners = new Map<string, { abort: AbortController; done: Promise<void> }>();
  private readonly waiters = new Map<string, Set<() => void>>();
  private stopped = false;

  constructor(private readonly ctx: EngineContext) {}

  /** Starts the runner of a task unless one is already running. */
  start(taskId: string): void {
    if (this.stopped || this.runners.has(taskId)) return;
    const abort = new AbortController();
    const done = this.run(taskId, abort.signal)
      .catch((error) => {
        this.ctx.log.error(`task ${taskId} runner failed`, error);
        if (!abort.signal.aborted && getTask(this.ctx, taskId)) this.fail(taskId, `internal error: ${(error as Error).message}`, "internal_error");
      })
      .finally(() => {
        if (this.runners.get(taskId)?.abort === abort) this.runners.delete(taskId);
      });
    this.runners.set(taskId, { abort, done });
  }

  /** Picks up every task a previous run of the service left unfinished. */
  resumeAll(): void {
    for (const id of unfinishedTaskIds(this.ctx)) this.start(id);
  }

  isRunning(taskId: string): boolean {
    return this.runners.has(taskId);
  }

  /** Wakes the runners waiting on a key: "task:<id>", "job:<id>", "approval:<id>", "limits:<user id>". */
  notify(key: string): void {
    const set = this.waiters.get(key);
    if (!set) return;
    this.waiters.delete(key);
    for (const wake of set) wake();
  }

  /** Stops a task's runner without touching its record (the task is being deleted). */
  forget(taskId: string): void {
    this.runners.get(taskId)?.abort.abort();
  }

  /** Deletes tasks with everything they own; their runners stop first. Returns how many were deleted. */
  deleteTasks(ids: string[]): number {
    for (const id of ids) this.forget(id);
    return deleteTasks(this.ctx, ids);
  }

  /** Cancels a task: final status, open jobs cancelled, pending approvals expired, stream told. */
  cancel(taskId: string): void {
    const ctx = this.ctx;
    const task = getTask(ctx, taskId);
    if (!task || isFinal(task.status)) return;
    ctx.db.transaction(() => {
      setTaskStatus(ctx, taskId, "cancelled");
      cancelTaskJobs(ctx, taskId);
      expireApprovals(ctx, taskId);
      const state = parseJson<EngineState>(task.engine_state, {});
      state.stop_reason = "cancelled_by_user";
      saveEngineState(ctx, taskId, state);
      appendEvent(ctx, taskId, "task_cancelled", {});
      appendEvent(ctx, taskId, "task_done", { status: "cancelled" });
    })();
    ctx.streams.publish(taskId, "task_done", { status: "cancelled" });
    // The runner stops at once, even in the middle of streaming a report.
    this.forget(taskId);
    this.notify(`task:${taskId}`);
  }

  /** Lets a task paused by limits go on once tokens are available, even without `auto_resume`. */
  requestResume(taskId: string): void {
    const task = getTask(this.ctx, taskId);
    if (!task) return;
    const state = parseJson<EngineState>(task.engine_state, {});
    state.resume_requested = true;
    saveEngineState(this.ctx, taskId, state);
    this.notify(`task:${taskId}`);
    this.start(taskId);
  }

  /** Stops every runner (service shutdown); tasks keep their status and resume at the next start. */
  async stop(): Promise<void> {
    this.stopped = true;
    const all = [...this.runners.values()];
    for (const runner of all) runner.abort.abort();
    await Promise.allSettled(all.map((runner) => runner.done));
  }

  private wait(keys: string[], ms: number, signal: AbortSignal): Promise<void> {
    return new Promise((resolve) => {
      let settled = false;
      const finish = (): void => {
        if (settled) return;
        settled = true;
        clearTimeout(timer);
        for (const key of keys) {
          const set = this.waiters.get(key);
          if (set?.delete(finish) && set.size === 0) this.waiters.delete(key);
        }
        signal.removeEventListener("abort", finish);
        resolve();
      };
      const timer = setTimeout(finish, ms);
      for (const key of keys) {
        let set = this.waiters.get(key);
        if (!set) {
          set = new Set();
          this.waiters.set(key, set);
        }
        set.add(finish);
      }
      signal.addEventListener("abort", finish, { once: true });
    });
  }

  private delay(ms: number, signal: AbortSignal): Promise<void> {
    if (ms <= 0) return new Promise((resolve) => setImmediate(resolve));
    return this.wait([], ms, signal);
  }

  private fail(taskId: string, error: string, reason: string, detail?: EngineState["stop_detail"]): void {
    const ctx = this.ctx;
    const task = getTask(ctx, taskId);
    if (!task || isFinal(task.status)) return;
    ctx.db.transaction(() => {
      const state = parseJson<EngineState>(task.engine_state, {});
      state.stop_reason = reason;
      if (detail) state.stop_detail = detail;
      saveEngineState(ctx, taskId, state);
      setTaskStatus(ctx, taskId, "failed", { last_error: error, failure_reason: reason });
      cancelTaskJobs(ctx, taskId);
      expireApprovals(ctx, taskId);
      appendEvent(ctx, taskId, "task_failed", { error, reason });
      appendEvent(ctx, taskId, "task_done", { status: "failed" });
    })();
    ctx.streams.publish(taskId, "task_done", { status: "failed" });
  }

  private async run(taskId: string, signal: AbortSignal): Promise<void> {
    const ctx = this.ctx;
    const first = getTask(ctx, taskId);
    if (!first || isFinal(first.status)) return;
    const script = buildScript({
      id: first.id, title: first.title, prompt: first.prompt, execution: first.execution,
      executionOs: first.execution_os, autoExec: first.auto_exec === 1,
    });
    const pace = paceOf(first.prompt);
    const state = parseJson<EngineState>(first.engine_state, {});
    const save = (cursor: number): void => {
      saveEngineState(ctx, taskId, state, cursor);
    };
    for (let index = first.engine_cursor; index < script.length; index++) {
      const action = script[index]!;
      // A command that will be skipped is not announced as running, and takes no pause.
      const next = script[index + 1];
      if (action.type === "status" && next?.type === "command" && skipReason(state, next.reads)) {
        if (!this.live(taskId, signal)) return;
        save(index + 1);
        continue;
      }
      if (index > 0) await this.delay(ctx.options.engine.stepDelayMs * pace, signal);
      const task = this.live(taskId, signal);
      if (!task) return;
      const outcome = await this.execute(task, action, index, state, signal);
      if (outcome === "stop" || !this.live(taskId, signal)) return;
      save(index + 1);
    }
  }

  /** The task while it may go on: not aborted, still there, not final. */
  private live(taskId: string, signal: AbortSignal): TaskRow | null {
    if (signal.aborted) return null;
    const task = getTask(this.ctx, taskId);
    return task && !isFinal(task.status) ? task : null;
  }

  private event(taskId: string, kind: string, data: Record<string, unknown>): void {
    appendEvent(this.ctx, taskId, kind, data);
  }

  private async execute(task: TaskRow, action: Action, index: number, state: EngineState, signal: AbortSignal): Promise<Outcome> {
    const ctx = this.ctx;
    const id = task.id;
    switch (action.type) {
      case "start": {
        state.started_ms = ctx.now();
        ctx.db.transaction(() => {
          setTaskStatus(ctx, id, "running");
          this.event(id, "task_started", { title: task.title, execution: task.execution, execution_os: task.execution_os, auto_exec: task.auto_exec === 1 });
        })();
        return "next";
      }
      case "route": {
        const route = routeModel(task.model, task.prompt);
        state.model = route.model.id;
        state.level = route.level;
        this.event(id, "model_routed", { level: route.level, model: route.model.id, name: route.model.name, routed: route.routed });
        return "next";
      }
      case "status": {
        const data: Record<string, unknown> = { status: action.status };
        if (action.step !== undefined) data.step = action.step;
        if (action.files) data.files = action.files;
        if (action.cmd) data.cmd = action.cmd;
        this.event(id, "step_status", data);
        return "next";
      }
      case "retry": {
        for (let attempt = 1; attempt <= action.attempts; attempt++) {
          if (!(await this.ensureLimits(id, signal))) return "stop";
          this.use(task, state, 300, { empty: action.reason === "empty_response" });
          await this.stream(id, action.partial, signal);
          if (!this.live(id, signal)) return "stop";
          ctx.streams.publish(id, "agent_retry", { reason: action.reason, attempt });
          this.event(id, "agent_retry", { reason: action.reason, attempt });
          ctx.streams.publish(id, "problem_detected", { problem: action.problem, attempt });
          this.event(id, "problem_detected", { problem: action.problem, attempt });
          state.retries = (state.retries ?? 0) + 1;
          await this.delay(ctx.options.engine.stepDelayMs, signal);
        }
        return "next";
      }
      case "llm": {
        if (!(await this.ensureLimits(id, signal))) return "stop";
        const model = this.use(task, state, action.tokens, {});
        // The agent the person chose does the writing; planning and review stay with their own agents.
        const agent = action.agent === "coder" && task.agent ? task.agent : action.agent;
        const data: Record<string, unknown> = { agent, model: model.id, tokens: action.tokens, duration_ms: 400 + Math.round(action.tokens / 4) };
        if (action.step !== undefined) data.step = action.step;
        this.event(id, "agent_called", data);
        return "next";
      }
      case "plan":
        this.event(id, "plan_ready", { plan: action.plan });
        return "next";
      case "patch":
        return this.patch(task, action, index, state, signal);
      case "command":
        return this.command(task, action, index, state, signal);
      case "summary": {
        const lang = languageOf(task.prompt);
        const text = action.file !== undefined ? fileSummary(lang, action.file, fileOutcome(state, action.file)) : checkSummary(lang, state);
        this.event(id, "step_summary", { summary: text, step: action.step });
        ctx.streams.publish(id, "step_done", { step: action.step });
        return "next";
      }
      case "report": {
        if (!(await this.ensureLimits(id, signal))) return "stop";
        const text = composeReport(languageOf(task.prompt), action.title, state, { long: action.long });
        const model = this.use(task, state, action.tokens, { reasoning: 120 });
        ctx.streams.publish(id, "agent.reasoning", { text: action.reasoning, tokens: 120 });
        await this.stream(id, text, signal);
        if (!this.live(id, signal)) return "stop";
        const duration = Math.max(1, ctx.now() - (state.started_ms ?? ctx.now()));
        ctx.streams.publish(id, "task_report", { model: model.id });
        ctx.db.transaction(() => {
          this.event(id, "task_report", { text, model: model.name, duration_ms: duration });
          addMessage(ctx, id, "assistant", text);
        })();
        state.finish_summary = text.split("\n")[0]!.replace(/^#+\s*/, "");
        return "next";
      }
      case "finish": {
        const end = taskEnd(state);
        if (end.status === "failed") {
          const failure = failureOf(languageOf(task.prompt), end);
          saveEngineState(ctx, id, state);
          const detail: EngineState["stop_detail"] = { decision_reason: failure.decision_reason };
          if (failure.command !== undefined) detail.command = failure.command;
          this.fail(id, failure.error, end.reason, detail);
          return "stop";
        }
        const duration = Math.max(1, ctx.now() - (state.started_ms ?? ctx.now()));
        state.stop_reason = "completed";
        ctx.db.transaction(() => {
          saveEngineState(ctx, id, state);
          this.event(id, "task_completed", { duration_ms: duration });
          setTaskStatus(ctx, id, "done");
          this.event(id, "task_done", { status: "done" });
        })();
        ctx.streams.publish(id, "task_done", { status: "done" });
        return "stop";
      }
    }
  }

  /** Records one model call's tokens against the user's limits. */
  private use(task: TaskRow, state: EngineState, tokens: number, options: { empty?: boolean; reasoning?: number }) {
    const model = modelById(state.model ?? "") ?? routeModel(task.model, task.prompt).model;
    recordUsage(this.ctx, {
      userId: task.user_id, taskId: task.id, projectId: task.project_id, model: model.id,
      tokens, reasoningTokens: options.reasoning ?? 0, costMinor: costMinor(model, tokens), empty: options.empty ?? false,
    });
    return model;
  }

  /**
   * Before a model call: with the user's tokens used up the task pauses ("paused_limit") until the
   * window resets or the limits change, then goes on (with `auto_resume`, or after a resume request).
   * False when the task ended meanwhile.
   */
  private async ensureLimits(taskId: string, signal: AbortSignal): Promise<boolean> {
    const ctx = this.ctx;
    let task = this.live(taskId, signal);
    if (!task) return false;
    let info = limitsFor(ctx, task.user_id);
    if (!info.limits_exhausted && task.status !== "paused_limit") return true;
    if (task.status !== "paused_limit" && info.limits_exhausted) {
      ctx.db.transaction(() => {
        setTaskStatus(ctx, taskId, "paused_limit");
        this.event(taskId, "task_paused_limit", { reset_at: info.reset_at });
      })();
    }
    for (;;) {
      task = this.live(taskId, signal);
      if (!task) return false;
      info = limitsFor(ctx, task.user_id);
      const state = parseJson<EngineState>(task.engine_state, {});
      if (!info.limits_exhausted && (task.auto_resume === 1 || state.resume_requested)) {
        ctx.db.transaction(() => {
          setTaskStatus(ctx, taskId, "running");
          this.event(taskId, "task_resumed", {});
        })();
        return true;
      }
      await this.wait([`task:${taskId}`, `limits:${task.user_id}`], ctx.options.engine.waitPollMs, signal);
    }
  }

  /** Streams text as "agent.token" frames while someone listens. */
  private async stream(taskId: string, text: string, signal: AbortSignal): Promise<void> {
    if (!text || this.ctx.streams.listeners(taskId) === 0) return;
    const chunks = text.match(/[\s\S]{1,24}(?=\s|$)|[\s\S]{1,24}/g) ?? [text];
    for (const chunk of chunks) {
      if (signal.aborted || this.ctx.streams.listeners(taskId) === 0) return;
      this.ctx.streams.publish(taskId, "agent.token", { text: chunk });
      await this.delay(this.ctx.options.engine.tokenDelayMs, signal);
    }
  }

  /** The folder a server-side task works in: its project's folder, or a scratch folder of its own. */
  private serverDir(task: TaskRow): string {
    const projectFs = task.project_dir ? workspaceToFs(this.ctx, task.project_dir) : null;
    const dir = projectFs && projectFs !== this.ctx.workspaceRoot ? projectFs : path.join(this.ctx.workspaceRoot, ".scratch", task.id);
    mkdirSync(dir, { recursive: true });
    return dir;
  }

  /** Waits for a local job's final status; a job nobody answers in time fails. Null when the task ended. */
  private async awaitJob(task: TaskRow, jobId: string, signal: AbortSignal): Promise<JobRow | null> {
    const ctx = this.ctx;
    for (;;) {
      if (!this.live(task.id, signal)) return null;
      const job = getJob(ctx, jobId);
      if (!job) return null;
      if (isFinalJob(job.status)) return job;
      if (ctx.now() - Date.parse(job.created_at) > ctx.options.engine.localJobTimeoutMs) {
        const done = finishJob(ctx, job, { ok: false, error: "local job timed out" });
        this.notify(`job:${jobId}`);
        return done;
      }
      await this.wait([`job:${jobId}`, `task:${task.id}`], ctx.options.engine.waitPollMs, signal);
    }
  }

  private localJob(task: TaskRow, index: number, type: "write_patch" | "run_command", payload: object): JobRow {
    const existing = jobForAction(this.ctx, task.id, index);
    if (existing) return existing;
    return this.ctx.db.transaction(() => {
      const job = createJob(this.ctx, { taskId: task.id, userId: task.user_id, actionIndex: index, type, payload: payload as never });
      const data: Record<string, unknown> = { job_id: job.id, type };
      if (type === "run_command") data.cmd = (payload as { cmd: unknown }).cmd;
      else data.files = ((payload as { files: { path: string }[] }).files).map((file) => file.path);
      this.event(task.id, "local_job_created", data);
      return job;
    })();
  }

  private async patch(task: TaskRow, action: Extract<Action, { type: "patch" }>, index: number, state: EngineState, signal: AbortSignal): Promise<Outcome> {
    const ctx = this.ctx;
    const local = task.execution === "local";
    const dir = local ? null : this.serverDir(task);
    if (action.needsApproval) {
      let approval = approvalForAction(ctx, task.id, index);
      if (!approval) {
        const files: ApprovalFile[] = action.files.map((file) => {
          const target = dir ? resolveInside(dir, file.path) : null;
          const old = target && existsSync(target) ? readFileSync(target, "utf8") : null;
          return { path: file.path, content: file.content, diff: newFileDiff(file, old) };
        });
        approval = ctx.db.transaction(() => {
          const row = createApproval(ctx, { taskId: task.id, userId: task.user_id, actionIndex: index, reason: action.reason, agent: task.agent ?? "coder", files });
          this.event(task.id, "approval_requested", { approval_id: row.id, reason: row.reason, agent: row.agent });
          return row;
        })();
      }
      while (approval && approval.status === "pending") {
        await this.wait([`approval:${approval.id}`, `task:${task.id}`], ctx.options.engine.waitPollMs, signal);
        if (!this.live(task.id, signal)) return "stop";
        approval = getApproval(ctx, approval.id);
      }
      if (!approval) return "stop";
      this.event(task.id, "approval_decided", { approval_id: approval.id, decision: approval.status });
      if (approval.status !== "approved") {
        for (const file of action.files) recordFile(state, { action: index, path: file.path, outcome: "rejected" });
        return "next";
      }
    }
    let results: PatchResult[];
    let stopped = false;
    if (local) {
      const job = this.localJob(task, index, "write_patch", { files: action.files.map((file) => ({ path: file.path, content: file.content, append: false })) });
      const done = await this.awaitJob(task, job.id, signal);
      if (!done) return "stop";
      const result = parseJson<LocalJobResult>(done.result, { ok: false, error: "no result" });
      this.event(task.id, "local_job_result", { job_id: done.id, ok: result.ok, status: done.status });
      stopped = done.status === "cancelled";
      results = result.files && result.files.length > 0
        ? result.files.map((file) => ({ path: file.path, ok: file.ok, error: file.error ?? "" }))
        : action.files.map((file) => ({ path: file.path, ok: result.ok, error: result.ok ? "" : result.error ?? done.status }));
    } else {
      results = action.files.map((file) => {
        const target = resolveInside(dir!, file.path);
        if (!target) return { path: file.path, ok: false, error: "path outside the project" };
        try {
          mkdirSync(path.dirname(target), { recursive: true });
          writeFileSync(target, file.content);
          return { path: file.path, ok: true };
        } catch (error) {
          return { path: file.path, ok: false, error: (error as Error).message };
        }
      });
    }
    for (const file of action.files) {
      // A file the executor did not mention was not written.
      const result = results.find((item) => item.path === file.path);
      recordFile(state, result?.ok
        ? { action: index, path: file.path, outcome: "written" }
        : stopped
          ? { action: index, path: file.path, outcome: "cancelled" }
          : { action: index, path: file.path, outcome: "failed", error: result?.error || "not written" });
    }
    this.event(task.id, "patch_applied", { results });
    return "next";
  }

  private async command(task: TaskRow, action: Extract<Action, { type: "command" }>, index: number, state: EngineState, signal: AbortSignal): Promise<Outcome> {
    const ctx = this.ctx;
    const started = ctx.now();
    const cmdText = commandText(action.cmd);
    const record = { action: index, cmd: cmdText, verification: action.verification };
    const skip = skipReason(state, action.reads);
    if (skip) {
      recordCommand(state, { ...record, outcome: "skipped", ...skip });
      this.event(task.id, "command_skipped", { cmd: action.cmd, step: action.step, reason: skip.reason });
      return "next";
    }
    let exitCode: number | null;
    let stdout = "";
    let stderr = "";
    let cancelled = false;
    const executor = task.execution === "local" ? "local" : "server";
    if (executor === "local") {
      const job = this.localJob(task, index, "run_command", { cmd: action.cmd });
      const done = await this.awaitJob(task, job.id, signal);
      if (!done) return "stop";
      const result = parseJson<LocalJobResult>(done.result, { ok: false, error: "no result" });
      this.event(task.id, "local_job_result", { job_id: done.id, ok: result.ok, status: done.status });
      if (isRefusedCommand(result)) {
        // The person said no: nothing ran, so there is no exit code or output to report, and the
        // step it belonged to cannot finish. The task goes on to its report and then fails.
        recordCommand(state, { ...record, outcome: "refused" });
        this.event(task.id, "command_refused", { cmd: action.cmd, executor, step: action.step, job_id: done.id });
        return "next";
      }
      cancelled = done.status === "cancelled";
      exitCode = typeof result.exit_code === "number" ? result.exit_code : null;
      stdout = result.stdout ?? "";
      stderr = result.stderr || (result.ok ? "" : result.error ?? "");
    } else {
      const result = runServerCommand(action.cmd, this.serverDir(task));
      exitCode = result.exit_code;
      stdout = result.stdout;
      stderr = result.stderr;
    }
    const duration = Math.max(1, ctx.now() - started);
    if (cancelled) recordCommand(state, { ...record, outcome: "cancelled" });
    else if (exitCode === null) recordCommand(state, { ...record, outcome: "failed", error: stderr || "no result" });
    else recordCommand(state, { ...record, outcome: "ran", exit_code: exitCode });
    this.event(task.id, "command_executed", { cmd: action.cmd, executor, exit_code: exitCode, duration_ms: duration });
    this.event(task.id, "command_result", { cmd: action.cmd, executor, exit_code: exitCode, stdout: cut(stdout), stderr: cut(stderr), duration_ms: duration });
    if (!action.verification) return "next";
    state.verification = { command: cmdText, passed: exitCode === 0, exit_code: exitCode };
    if (exitCode === 0 || cancelled) return "next";
    this.event(task.id, "problem_detected", { problem: "verification_failed", attempt: 1 });
    const ru = languageOf(task.prompt) === "ru";
    const error = ru
      ? `Проверка не прошла: ${cmdText} → exit ${exitCode ?? "?"}${stderr ? ` (${stderr.trim().split("\n")[0]})` : ""}`
      : `Check failed: ${cmdText} → exit ${exitCode ?? "?"}${stderr ? ` (${stderr.trim().split("\n")[0]})` : ""}`;
    saveEngineState(ctx, task.id, state);
    this.fail(task.id, error, "verification_failed", {
      decision_reason: ru ? "команда проверки завершилась с ошибкой" : "the check command failed",
      command: cmdText, exit_code: exitCode, retries_used: state.retries ?? 0, stderr_first_1kb: stderr.slice(0, 1024),
    });
    return "stop";
  }
}
