/**
 * A shell line run on the user's computer through the local agent, echoed into the terminal
 * the way a shell would show it.
 */
import { runLocalCommand, type ExecuteAnswer } from "../../../lib/agent.ts";
import { t } from "../../../lib/i18n/index.ts";

const DIM = "\x1b[2m";
const RED = "\x1b[31m";
const GREEN = "\x1b[32m";
const RESET = "\x1b[0m";

/** Output with terminal line ends, always ending in one. */
function terminalText(output: string): string {
  const crlf = output.replace(/\r?\n/g, "\r\n");
  return crlf.endsWith("\r\n") ? crlf : crlf + "\r\n";
}

/** The chat notice after a local run. */
export function localRunNotice(returncode: number | null | undefined): string {
  return returncode === 0 ? "✓ " + t("localDone") + " — exit 0" : "✗ exit " + String(returncode ?? "—");
}

/** What the terminal shows for one finished local run. */
export function terminalEcho(line: string, answer: ExecuteAnswer): string {
  let out = "\r\n" + DIM + "$ " + line + RESET + "\r\n";
  const stdout = typeof answer.stdout === "string" ? answer.stdout : "";
  const stderr = typeof answer.stderr === "string" ? answer.stderr : "";
  if (stdout !== "") out += terminalText(stdout);
  if (stderr !== "") out += RED + terminalText(stderr) + RESET;
  out += answer.returncode === 0 ? GREEN + localRunNotice(0) + RESET : RED + localRunNotice(answer.returncode) + RESET;
  return out + "\r\n";
}

export type LocalRunOutcome =
  | { kind: "unhandled" }
  | { kind: "needs-approval"; command: string }
  | { kind: "done"; echo: string; notice: string };

/**
 * Runs `line` in the local folder. "unhandled" when there is no agent to take it (a browser, or
 * the agent is unavailable): the caller hands the line to the terminal instead.
 */
export async function runLocally(line: string, localDir: string): Promise<LocalRunOutcome> {
  let answer: ExecuteAnswer | null;
  try {
    answer = await runLocalCommand(line, localDir);
  } catch {
    // A folder the agent cannot bind: the terminal is the better place for the line.
    return { kind: "unhandled" };
  }
  if (!answer) return { kind: "unhandled" };
  if (answer.requires_approval === true) return { kind: "needs-approval", command: line };
  return { kind: "done", echo: terminalEcho(line, answer), notice: localRunNotice(answer.returncode) };
}
