/**
 * Runs one job through a runner with its real agent services, as the chat runs it; only the
 * service's job queue is a fake that hands the job out once and keeps what comes back.
 */
import type { LocalJob, LocalJobResult } from "@quorix/protocol";
import { noticeString } from "../chat/notice-text.ts";
import { LocalJobRunner, type RunnerInputs } from "./runner.ts";
import { agentRunnerServices } from "./services.ts";

/** `inputs` adds to the runner's inputs (the project folder at least); the posted result and the notices. */
export async function runOneJob(
  job: LocalJob,
  inputs: Pick<RunnerInputs, "localDir"> & Partial<RunnerInputs>,
): Promise<{ result: LocalJobResult | undefined; notices: string[] }> {
  const posted: LocalJobResult[] = [];
  const notices: string[] = [];
  let pending = [job];
  const runner = new LocalJobRunner(
    {
      ...agentRunnerServices,
      listLocalJobs: async () => pending,
      acceptLocalJob: async () => ({ ok: true, duplicate: false, cancel_requested: false }) as never,
      postJobResult: async (_id, result) => {
        posted.push(result);
        pending = [];
      },
    },
    { currentTaskId: () => job.task_id, os: () => "linux", notice: (said) => notices.push(noticeString(said)), ...inputs },
  );
  await runner.tick();
  return { result: posted[0], notices };
}
