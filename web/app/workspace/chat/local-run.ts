/**
 * A shell line run on the user's computer through the local agent, echoed into the terminal
 * the way a shell would show it.
 */
import { runLocalCommand, type ExecuteAnswer } from "../../../lib/agent.ts";
import { noticeMessage } from "./notice-text.ts";
import type { ChatMessage, ToolItem } from "./types.ts";

const DIM = "\x1b[2m";
const RED = "\x1b[31m";
const GREEN = "\x1b[32m";
const RESET = "\x1b[0m";

/** Output with terminal line ends, always ending in one. */
function terminalText(output: string): string {
  const crlf = output.replace(/\r?\n/g, "\r\n");
  return crlf.endsWith("\r\n") ? crlf : crlf + "\r\n";
}

/**
 * The chat notice after a local run: a success in words, kept by key so that it follows a change
 * of language; a failure is only its exit code, the same in every language.
 */
export function localRunNotice(returncode: number | null | undefined): ChatMessage {
  return returncode === 0
    ? noticeMessage({ icon: "✓", key: "localDone", tail: " — exit 0" })
    : { role: "system", content: "✗ exit " + String(returncode ?? "—") };
}

/** What the terminal shows for one finished local run. */
export function terminalEcho(line: string, answer: ExecuteAnswer): string {
  let out = "\r\n" + DIM + "$ " + line + RESET + "\r\n";
  const stdout = typeof answer.stdout === "string" ? answer.stdout : "";
  const stderr = typeof answer.stderr === "string" ? answer.stderr : "";
  if (stdout !== "") out += terminalText(stdout);
  if (stderr !== "") out += RED + terminalText(stderr) + RESET;
  out += (answer.returncode === 0 ? GREEN : RED) + localRunNotice(answer.returncode).content + RESET;
  return out + "\r\n";
}

/** Output kept in the chat's card; the terminal and the service keep the whole of it. */
export const CARD_OUTPUT_LIMIT = 8000;
const SHORT_OUTPUT_LINES = 15;
const SHORT_OUTPUT_CHARS = 1500;

/**
 * The chat's card of one finished run: the line and its exit code, and the output (standard
 * output, then error output) fenced so that nothing in it is read as markdown.
 */
export function shellCard(line: string, answer: ExecuteAnswer): ToolItem {
  const stdout = typeof answer.stdout === "string" ? answer.stdout.replace(/\s+$/, "") : "";
  const stderr = typeof answer.stderr === "string" ? answer.stderr.replace(/\s+$/, "") : "";
  let output = [stdout, stderr].filter((part) => part !== "").join("\n");
  if (output.length > CARD_OUTPUT_LIMIT) output = "…\n" + output.slice(-CARD_OUTPUT_LIMIT);
  const longest = Math.max(0, ...(output.match(/`+/g) ?? []).map((run) => run.length));
  const fence = "`".repeat(Math.max(3, longest + 1));
  const exit = typeof answer.returncode === "number" ? String(answer.returncode) : "—";
  const item: ToolItem = {
    icon: "$",
    label: Array.from(line.trim().split(/\s+/, 1)[0] ?? "").slice(0, 12).join(""),
    head: line.trim() + " → exit " + exit,
    color: exit === "0" ? "accent-cyan" : "warn",
  };
  if (output !== "") item.body = fence + "\n" + output + "\n" + fence;
  // The person typed the line to see its output: a short one is shown at once, a long one folded.
  if (output !== "" && output.length <= SHORT_OUTPUT_CHARS && output.split("\n").length <= SHORT_OUTPUT_LINES) item.openAtFirst = true;
  return item;
}

export type LocalRunOutcome =
  | { kind: "unhandled" }
  | { kind: "needs-approval"; command: string }
  | { kind: "done"; echo: string; notice: ChatMessage; card: ToolItem };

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
  return { kind: "done", echo: terminalEcho(line, answer), notice: localRunNotice(answer.returncode), card: shellCard(line, answer) };
}
