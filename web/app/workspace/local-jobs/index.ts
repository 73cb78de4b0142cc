/** The desktop's runner of the service's local jobs, and its place in the chat's status bar. */
export { LocalJobRunner, TICK_MS, PATIENCE_TICKS, describeJob, type JobIndicator, type RunnerInputs, type RunnerServices } from "./runner.ts";
export { runLocalJob, AGENT_UNAVAILABLE, COMMAND_NOT_APPROVED, type UserOs } from "./run-job.ts";
export { agentRunnerServices } from "./services.ts";
export { LocalJobIndicator } from "./job-indicator.tsx";
export { useLocalJobRunner } from "./use-local-job-runner.ts";
export { REJECTED_BY_PERSON } from "./run-job.ts";
