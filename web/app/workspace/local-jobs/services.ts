/** The runner's real services: the service's job queue and the local agent client. */
import {
  acceptLocalJob, agentHealthy, cancelLocalJob, cancelLocalRun, commandToString, isAgentUnavailable, listLocalJobs,
  postJobResult, runLocalCommand, textToBase64, writeLocalFile,
} from "../../../lib/agent.ts";
import type { RunnerServices } from "./runner.ts";

export const agentRunnerServices: RunnerServices = {
  listLocalJobs: (taskId) => listLocalJobs(taskId),
  acceptLocalJob,
  cancelLocalJob,
  postJobResult,
  cancelLocalRun,
  agentHealthy: () => agentHealthy(),
  runLocalCommand: (command, projectDir, runId) => runLocalCommand(command, projectDir, runId),
  writeLocalFile: (path, dataB64, runId, append, projectDir) => writeLocalFile(path, dataB64, runId, append, projectDir),
  commandToString: (cmd) => commandToString(cmd),
  textToBase64,
  isAgentUnavailable,
  now: () => Date.now(),
};
