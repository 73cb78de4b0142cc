/**
 * The three ways a local agent call can fail. Callers fall back to the server only for
 * `AgentUnavailableError`; a binding error is a project configuration problem and an HTTP
 * error is the agent refusing the request, and both must reach the user instead.
 */

/** The agent cannot be reached, timed out, or refused our token. */
export class AgentUnavailableError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "AgentUnavailableError";
  }
}

export function isAgentUnavailable(error: unknown): error is AgentUnavailableError {
  return error instanceof AgentUnavailableError;
}

/** There is no usable project folder, or the agent refused the one we asked for. */
export class AgentBindingError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "AgentBindingError";
  }
}

/** A non-2xx answer of the agent other than 401. */
export class AgentHttpError extends Error {
  /** The HTTP status of the answer. */
  readonly status: number;
  /** The answer's `error` text, "" when it had none. */
  readonly agentError: string;

  constructor(path: string, status: number, agentError: string) {
    super("local agent " + path + ": HTTP " + status + (agentError ? ": " + agentError : ""));
    this.name = "AgentHttpError";
    this.status = status;
    this.agentError = agentError;
  }
}
