/**
 * What the terminal does with one JSON text frame of the terminal stream: the text and bytes it
 * writes into the widget and the flags it changes. Pure, so every frame kind is tested without a
 * widget or a socket.
 */

/** ANSI colour openers; every coloured run is closed by `RESET`. */
export const ANSI = {
  green: "\x1b[32m",
  yellow: "\x1b[33m",
  dim: "\x1b[2m",
  brightBlack: "\x1b[90m",
  red: "\x1b[31m",
} as const;
export const RESET = "\x1b[0m";
export const CRLF = "\r\n";

/** One piece of widget output: text (may carry ANSI) or raw bytes, written as they are. */
export type Output = string | Uint8Array;

export interface FrameEffect {
  /** Written to the widget in this order. */
  writes: Output[];
  /** A "ready" frame: the connection is live and the back-off starts over. */
  ready?: boolean;
  /** A "ready" frame of a shell started for this connection (nothing of an earlier one is left). */
  fresh?: boolean;
  /** A "ready" frame: the folder the shell runs in, as its prompt shows it. */
  folder?: string;
  /** A "ready" frame: the same place as the interface names it ("/workspace/…" or a local folder). */
  cwd?: string;
  /** A "limit" frame: the exhausted bar shows until the terminal is removed. */
  limit?: boolean;
}

/** The texts a frame may print, in the current language. */
export interface FrameTexts {
  terminalReady: string;
  replayLabel: string;
}

/** Wraps a text in an ANSI colour. */
export function coloured(colour: keyof typeof ANSI, text: string): string {
  return ANSI[colour] + text + RESET;
}

/**
 * Texts the service puts into frames (a task's title in an explanation, a folder, a message) are
 * shown as plain words: their control characters could otherwise move the cursor, recolour or
 * retitle the terminal.
 */
function plain(value: unknown): string {
  return typeof value === "string" ? value.replace(/[\u0000-\u001f\u007f-\u009f]/g, " ") : "";
}

/** Standard base64 to bytes; null when it is not base64. */
export function base64Bytes(value: unknown): Uint8Array | null {
  if (typeof value !== "string") return null;
  let binary: string;
  try {
    binary = atob(value);
  } catch {
    return null;
  }
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/**
 * The effect of a text frame; null for anything that is not a JSON object with a `kind` this
 * terminal knows (such frames are dropped without a word). `folder` is the working folder the
 * terminal asked for, shown when the service reports none.
 */
export function frameEffect(raw: string, folder: string, texts: FrameTexts): FrameEffect | null {
  let message: unknown;
  try {
    message = JSON.parse(raw);
  } catch {
    return null;
  }
  if (message === null || typeof message !== "object") return null;
  const { kind, data: rawData } = message as { kind?: unknown; data?: unknown };
  const data = (rawData !== null && typeof rawData === "object" ? rawData : {}) as Record<string, unknown>;

  switch (kind) {
    case "ready": {
      const cwd = plain(data.cwd) || folder;
      const line = "✓ " + texts.terminalReady + " — " + plain(data.shell) + "@ubuntu:" + cwd;
      return { writes: [coloured("green", line) + CRLF], ready: true, fresh: data.fresh === true, folder: plain(data.folder) || cwd, cwd };
    }
    case "replay": {
      const bytes = base64Bytes(data.b64);
      if (bytes === null) return null;
      return { writes: [coloured("dim", texts.replayLabel) + CRLF, bytes, CRLF] };
    }
    case "agent_output": {
      const bytes = base64Bytes(data.b64);
      if (bytes === null) return null;
      const explanation = plain(data.explanation);
      const writes: Output[] = explanation ? [CRLF + coloured("brightBlack", "💡 " + explanation) + CRLF] : [];
      writes.push(bytes);
      return { writes };
    }
    case "limit":
      return { writes: [CRLF + coloured("red", plain(data.message)) + CRLF], limit: true };
    case "error":
      return { writes: [CRLF + coloured("red", plain(data.message)) + CRLF] };
    default:
      return null;
  }
}
