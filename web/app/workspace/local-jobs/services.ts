/** The real services of the local job runner (the service's job queue and the local agent client) and of its leave notice. */
import {
  acceptLocalJob, agentHealthy, cancelLocalJob, cancelLocalRun, commandToString, isAgentUnavailable, listLocalJobs,
  postJobResult, runLocalCommand, textToBase64, writeLocalFile,
} from "../../../lib/agent.ts";
import type { Task } from "@quorix/protocol";
import { api } from "../../../lib/api.ts";
import { errorText } from "../../../lib/error-message.ts";
import { showToast } from "../../../components/toast-store.ts";
import type { RunnerServices } from "./runner.ts";
import type { LeaveNoticeServices } from "./leave-notice.ts";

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

/** The leave notice's real services: the service's task and cancel calls and the page's toasts. */
export function leaveNoticeServices(localDir: () => string): LeaveNoticeServices {
  return {
    readTask: (id) => api.get<Task>("/tasks/" + encodeURIComponent(id)),
    cancelTask: async (id) => void (await api.post("/tasks/" + encodeURIComponent(id) + "/cancel", {})),
    localDir,
    offer: (text, actionLabel, action) => void showToast(text, "action", { actionLabel, action }),
    say: (text, failed) => void showToast(text, failed ? "error" : "success"),
    describe: errorText,
  };
}
