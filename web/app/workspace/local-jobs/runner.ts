/**
 * The local job runner: every 5 s it takes the jobs of every local task it serves (the chat's
 * current task and the project's other running local tasks) from the service, accepts them, runs
 * them one after another on the local agent and posts their results back. It waits
 * up to 15 minutes for an agent that does not answer, keeps results whose posting failed and
 * posts them first on the next tick, and lets the person cancel the job in progress.
 */
import { signal, type ReadonlySignal } from "@preact/signals";
import type { LocalJob, LocalJobAcceptAnswer, LocalJobCancelAnswer, LocalJobResult } from "@quorix/protocol";
import { errorMessage } from "../../../lib/error-message.ts";
import { apiErrorNotice } from "../chat/api-error.ts";
import type { NoticeText, NoticeValue } from "../chat/notice-text.ts";
import { AGENT_UNAVAILABLE, COMMAND_NOT_APPROVED, REJECTED_BY_PERSON, runLocalJob, type JobAgent, type UserOs } from "./run-job.ts";

export const TICK_MS = 5000;
/** Fifteen minutes of patience, counted in ticks of 5 s. */
export const PATIENCE_TICKS = 180;
export const PATIENCE_MINUTES = 15;
/** A waiting notice on the first counted tick or run and then once a minute. */
const NOTICE_EVERY = 12;

/** What the runner needs from the service and the agent; tests hand in fakes. */
export interface RunnerServices extends JobAgent {
  listLocalJobs(taskId: string): Promise<LocalJob[]>;
  acceptLocalJob(id: string): Promise<LocalJobAcceptAnswer>;
  cancelLocalJob(id: string): Promise<LocalJobCancelAnswer>;
  postJobResult(id: string, result: LocalJobResult): Promise<void>;
  cancelLocalRun(runId: string): Promise<boolean>;
  now(): number;
}

/** What the runner reads from the chat on every tick and how it speaks to it. */
export interface RunnerInputs {
  currentTaskId(): string;
  /**
   * The project's other local tasks under way: a chat the person left still waits for its jobs,
   * so they are served whichever chat is shown.
   */
  otherTaskIds?(): readonly string[];
  localDir(): string;
  os(): UserOs;
  /** A chat notice, kept by key so that it follows a change of language. */
  notice(notice: NoticeText): void;
  /** Files of the task's approvals the person unticked; a write job holds them back. */
  leftOutFiles?(taskId: string): ReadonlySet<string>;
  /** Called with the files a write job held back, once its result is on its way. */
  heldBack?(taskId: string, paths: string[]): void;
}

export interface JobIndicator {
  id: string;
  status: string;
}

const GAVE_UP_RESULT: LocalJobResult = { ok: false, error: AGENT_UNAVAILABLE + " for " + PATIENCE_MINUTES + " minutes" };

const shouldNotify = (count: number) => count === 1 || count % NOTICE_EVERY === 0;

export class LocalJobRunner {
  private readonly handled = new Set<string>();
  private readonly unsent = new Map<string, LocalJobResult>();
  private unavailableTicks = 0;
  private unavailableRuns = 0;
  private running = false;
  private cancelInFlight = false;
  private timer: ReturnType<typeof setInterval> | null = null;
  private readonly indicatorSignal = signal<JobIndicator | null>(null);
  private readonly cancelBusySignal = signal(false);

  constructor(
    private readonly services: RunnerServices,
    private readonly inputs: RunnerInputs,
  ) {}

  /** The job the status bar shows with its cancel button, or null. */
  get indicator(): ReadonlySignal<JobIndicator | null> {
    return this.indicatorSignal;
  }

  /** True while a cancel request is on its way. */
  get cancelBusy(): ReadonlySignal<boolean> {
    return this.cancelBusySignal;
  }

  /** Ticks at once and then every 5 s; calling it again restarts the timer (a new folder). */
  start(): void {
    this.stop();
    void this.tick();
    this.timer = setInterval(() => void this.tick(), TICK_MS);
  }

  stop(): void {
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
  }

  /** The tasks served on this tick: the chat's current one first, each once. */
  private servedTaskIds(): string[] {
    const ids = [this.inputs.currentTaskId(), ...(this.inputs.otherTaskIds?.() ?? [])];
    return [...new Set(ids.filter((id) => id !== ""))];
  }

  /** One pass over the served tasks' jobs; overlapping calls do nothing. */
  async tick(): Promise<void> {
    if (this.running) return;
    const taskIds = this.servedTaskIds();
    if (taskIds.length === 0 || !this.inputs.localDir()) return;
    this.running = true;
    try {
      await this.resendUnsent();
      const jobs: LocalJob[] = [];
      for (const taskId of taskIds) jobs.push(...(await this.services.listLocalJobs(taskId)));
      const first = jobs[0];
      this.indicatorSignal.value = first ? { id: first.id, status: first.status || "pending" } : null;
      for (const job of jobs) {
        if (this.handled.has(job.id)) continue;
        if (!(await this.takeJob(job))) break;
      }
    } catch {
      // A failed list or post ends the tick quietly; the next tick starts over.
    } finally {
      this.running = false;
    }
  }

  /** Cancels the job in the status bar. */
  async cancelCurrent(): Promise<void> {
    const job = this.indicatorSignal.peek();
    if (!job || this.cancelInFlight) return;
    this.cancelInFlight = true;
    this.cancelBusySignal.value = true;
    try {
      let answer: LocalJobCancelAnswer;
      try {
        answer = await this.services.cancelLocalJob(job.id);
      } catch (error) {
        this.inputs.notice({ icon: "⚠", key: "localCancelFailed", values: { why: apiErrorNotice(error) } });
        return;
      }
      if (answer.job_status === "cancel_requested" && (await this.services.agentHealthy())) {
        await this.services.cancelLocalRun(job.id).catch(() => false);
        this.inputs.notice({ icon: "⏳", key: "localCancelRequested" });
      } else if (answer.job_status === "cancelled") {
        this.handled.add(job.id);
        this.unsent.delete(job.id);
        this.unavailableTicks = 0;
        this.indicatorSignal.value = null;
        this.inputs.notice({ icon: "■", key: "localCancelled" });
      }
    } finally {
      this.cancelInFlight = false;
      this.cancelBusySignal.value = false;
    }
  }

  private async resendUnsent(): Promise<void> {
    for (const [id, result] of [...this.unsent]) {
      try {
        await this.services.postJobResult(id, result);
        this.unsent.delete(id);
      } catch {
        // Kept for the next tick.
      }
    }
  }

  private async post(id: string, result: LocalJobResult): Promise<void> {
    try {
      await this.services.postJobResult(id, result);
    } catch {
      this.unsent.set(id, result);
    }
  }

  /** Minutes since the job was made, or the counted 5-second steps when its time is unknown. */
  private minutesWaited(job: LocalJob, counted: number): number {
    const created = Date.parse(job.created_at ?? "");
    const ms = Number.isFinite(created) ? this.services.now() - created : counted * TICK_MS;
    return Math.floor(Math.max(0, ms) / 60_000);
  }

  private waitingNotice(job: LocalJob, counted: number): void {
    const left = Math.min(PATIENCE_MINUTES, Math.max(1, PATIENCE_MINUTES - this.minutesWaited(job, counted)));
    this.inputs.notice({ icon: "⏳", key: "localAgentWaiting", values: { n: left } });
  }

  private async giveUp(job: LocalJob): Promise<void> {
    this.inputs.notice({ icon: "✗", key: "localAgentGaveUp" });
    this.handled.add(job.id);
    await this.post(job.id, GAVE_UP_RESULT);
  }

  /** Takes one job; false ends the tick. */
  private async takeJob(job: LocalJob): Promise<boolean> {
    if (!(await this.services.agentHealthy())) {
      this.unavailableTicks += 1;
      if (this.unavailableTicks < PATIENCE_TICKS) {
        if (shouldNotify(this.unavailableTicks)) this.waitingNotice(job, this.unavailableTicks);
      } else {
        this.unavailableTicks = 0;
        await this.giveUp(job);
      }
      return false;
    }

    this.inputs.notice({ icon: "💻", key: "localJobStarted", values: { what: describeJob(job, this.services) } });

    let accepted = true;
    let cancelRequested = false;
    try {
      const answer = await this.services.acceptLocalJob(job.id);
      accepted = answer.ok === true || answer.duplicate === true;
      cancelRequested = answer.cancel_requested === true;
    } catch {
      // The service may have taken the accept and lost the answer; running twice is guarded by
      // the run id, so a failed accept counts as accepted.
    }
    if (cancelRequested) {
      this.handled.add(job.id);
      this.unavailableTicks = 0;
      await this.post(job.id, { ok: false, status: "cancelled", error: "cancelled by user" });
      return false;
    }
    if (!accepted) {
      this.handled.add(job.id);
      return false;
    }

    this.handled.add(job.id);
    const leftOut = job.type === "write_patch" ? this.inputs.leftOutFiles?.(job.task_id) : undefined;
    const result = await runLocalJob(job, this.inputs.localDir(), this.inputs.os(), this.services, leftOut).catch(
      (error: unknown): LocalJobResult => ({ ok: false, error: this.services.isAgentUnavailable(error) ? AGENT_UNAVAILABLE : errorMessage(error) }),
    );

    if (!result.ok && result.error === AGENT_UNAVAILABLE) {
      this.handled.delete(job.id);
      this.indicatorSignal.value = { id: job.id, status: job.status || "pending" };
      this.unavailableRuns += 1;
      if (this.minutesWaited(job, this.unavailableRuns) >= PATIENCE_MINUTES) {
        this.unavailableRuns = 0;
        await this.giveUp(job);
      } else if (shouldNotify(this.unavailableRuns)) {
        this.waitingNotice(job, this.unavailableRuns);
      }
      return false;
    }
    if (!result.ok && result.status === "running") {
      // Still running or of unknown outcome: listed again, accepted again ("duplicate") and run
      // again under the same run id on a later tick.
      this.handled.delete(job.id);
      return false;
    }

    this.unavailableTicks = 0;
    this.unavailableRuns = 0;
    const heldBack = (result.files ?? []).filter((file) => file.error === REJECTED_BY_PERSON).map((file) => file.path);
    if (heldBack.length > 0) this.inputs.notice({ icon: "✋", key: "localFilesHeldBack", values: { n: heldBack.length } });
    if (result.ok) {
      const exit = job.type === "run_command" && typeof result.exit_code === "number" ? " (exit " + result.exit_code + ")" : "";
      this.inputs.notice(job.type === "write_patch" ? { icon: "✅", key: "localFilesWritten" } : { icon: "✅", key: "localCommandDone", tail: exit });
    } else if (result.error === REJECTED_BY_PERSON) {
      // Every file was left out: the person's choice, already said above, not a failure.
    } else if (job.type === "run_command" && result.error === COMMAND_NOT_APPROVED && result.status === undefined) {
      this.inputs.notice({ icon: "✗", key: "localCommandRefused", values: { cmd: commandOf(job, this.services) } });
    } else {
      // The cause is the agent's or the service's own words, kept as they came.
      this.inputs.notice({ icon: "✗", key: "localJobFailed", values: { why: result.error ?? "" } });
    }
    await this.post(job.id, result);
    if (heldBack.length > 0) this.inputs.heldBack?.(job.task_id, heldBack);
    return true;
  }
}

/** A command job's line as the host's dialog showed it. */
function commandOf(job: LocalJob, agent: Pick<JobAgent, "commandToString">): string {
  return agent.commandToString((job.payload as { cmd?: string[] | string }).cmd ?? "");
}

/** What a starting job does, for its notice; a command is shown as it will run. */
export function describeJob(job: LocalJob, agent: Pick<JobAgent, "commandToString">): NoticeValue {
  if (job.type === "run_command") return "$ " + commandOf(job, agent);
  const files = Array.isArray((job.payload as { files?: unknown }).files) ? ((job.payload as { files: Array<{ path?: unknown }> }).files) : [];
  const paths = files.map((f) => (typeof f?.path === "string" ? f.path : "")).filter((p) => p !== "");
  return paths.length > 0 ? { key: "jobsWritingNamedFiles", values: { files: paths.join(", ") } } : { key: "jobsWritingFiles" };
}
