/**
 * The streamed text of a task: what the model writes while it writes it. Tokens may arrive every
 * few milliseconds, so the visible copy is refreshed at most once per 40 ms, and only the last
 * 12 000 characters are kept — a runaway stream cannot grow the page without bound.
 */

export const STREAM_BUFFER_LIMIT = 12000;
export const STREAM_DISPLAY_DELAY_MS = 40;

export interface StreamBufferOptions {
  /** Called with the new visible text (the empty text when the stream is void or flushed). */
  display(text: string): void;
  /** Called with the final text of a flush, when it is not blank. */
  final(text: string): void;
}

export class StreamBuffer {
  private buffer = "";
  private shown = "";
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly options: StreamBufferOptions) {}

  /** Adds a token; the display follows within 40 ms. */
  add(token: string): void {
    if (token === "") return;
    this.buffer += token;
    if (this.buffer.length > STREAM_BUFFER_LIMIT) this.buffer = this.buffer.slice(-STREAM_BUFFER_LIMIT);
    if (this.timer === null) {
      this.timer = setTimeout(() => {
        this.timer = null;
        this.show(this.buffer);
      }, STREAM_DISPLAY_DELAY_MS);
    }
  }

  /** The streamed text turned out void (a retry or a problem): it vanishes without a message. */
  discard(): void {
    this.cancelTimer();
    this.buffer = "";
    this.show("");
  }

  /** The streamed text is final: it becomes a message of its own. */
  flush(): void {
    this.cancelTimer();
    const text = this.buffer.trim();
    this.buffer = "";
    this.show("");
    if (text !== "") this.options.final(text);
  }

  private show(text: string): void {
    if (text === this.shown) return;
    this.shown = text;
    this.options.display(text);
  }

  private cancelTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }
}

/** What one stream frame asks of the chat. */
export type StreamFrameAction =
  | { kind: "token"; text: string }
  | { kind: "reasoning"; text: string; tokens: number }
  | { kind: "discard" }
  | { kind: "flush" }
  | { kind: "ignore" };

/** Reads one text frame of the task stream; anything malformed is ignored. */
export function readStreamFrame(raw: unknown): StreamFrameAction {
  if (typeof raw !== "string") return { kind: "ignore" };
  let frame: unknown;
  try {
    frame = JSON.parse(raw);
  } catch {
    return { kind: "ignore" };
  }
  if (frame === null || typeof frame !== "object") return { kind: "ignore" };
  const { kind, data } = frame as { kind?: unknown; data?: unknown };
  const fields = data !== null && typeof data === "object" ? (data as Record<string, unknown>) : {};
  switch (kind) {
    case "agent.token":
      return typeof fields.text === "string" && fields.text !== "" ? { kind: "token", text: fields.text } : { kind: "ignore" };
    case "agent.reasoning":
      return typeof fields.text === "string" && fields.text.trim() !== ""
        ? { kind: "reasoning", text: fields.text, tokens: typeof fields.tokens === "number" ? fields.tokens : 0 }
        : { kind: "ignore" };
    case "agent_retry":
    case "problem_detected":
      return { kind: "discard" };
    case "step_done":
    case "task_report":
    case "task_done":
      return { kind: "flush" };
    default:
      return { kind: "ignore" };
  }
}
