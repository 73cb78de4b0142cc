/**
 * The local agent client: everything the pages do with the agent the desktop host starts,
 * plus the service's local-jobs queue and the text helpers that go with them.
 */
export { AgentBindingError, AgentHttpError, AgentUnavailableError, isAgentUnavailable } from "./agent/errors.ts";
export { isAbsolutePath, normalizeAgentPath, projectRelativePath, type BoundFolder } from "./agent/paths.ts";
export { SHELL_OPERATORS, commandToString, localShell, quoteShellArg, type ShellKind } from "./agent/command-line.ts";
export { fileToBase64, textToBase64, truncateJobResult, truncateMiddle } from "./agent/text.ts";
export {
  agentHealthy,
  agentPost,
  agentTimeoutMs,
  bindAgentProject,
  currentBinding,
  ensureLocalAgent,
  newRunId,
  resetLocalAgentClient,
  signGrant,
  type AgentBinding,
  type AgentHandshake,
} from "./agent/client.ts";
export { cancelLocalRun, pickFolder, runLocalCommand, type ExecuteAnswer } from "./agent/run.ts";
export { PATH_LEAVES_PROJECT, pollWriteStatus, saveLocalFile, writeLocalFile, type WriteCode, type WriteResult } from "./agent/write.ts";
export { acceptLocalJob, cancelLocalJob, listLocalJobs, postJobResult } from "./agent/jobs.ts";
export { openExternal } from "./agent/external.ts";
export {
  listLocalFolder,
  listLocalProjectFiles,
  localFileOp,
  normalizeSearchAnswer,
  readLocalFile,
  saveLocalFileChecked,
  searchLocalFiles,
  type LocalFileOp,
  type LocalFolderEntry,
  type LocalRead,
  type LocalSave,
  type SearchAnswer,
  type SearchMatch,
} from "./agent/files.ts";
