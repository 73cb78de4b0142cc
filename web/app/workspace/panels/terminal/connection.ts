/**
 * One terminal: the widget, the socket to the service's shell and the reconnection after every
 * close. It lives from the panel's opening to its closing (or to a change of working folder or
 * language, which build a fresh one).
 */
import { signal } from "@preact/signals";
import { CRLF, coloured, frameEffect, type FrameTexts, type Output } from "./frames.ts";
import { rowKeySequence, withCtrl, type RowKey } from "./phone-keys.ts";
import { themeColours, type CreateWidget, type TerminalSize, type TerminalWidget, type WidgetColours } from "./widget.ts";

/** The part of a WebSocket the terminal uses. */
export interface TerminalSocket {
  binaryType: BinaryType;
  readonly readyState: number;
  send(data: string | Uint8Array<ArrayBuffer>): void;
  close(): void;
  onopen: ((event: Event) => void) | null;
  onmessage: ((event: MessageEvent) => void) | null;
  onclose: ((event: CloseEvent) => void) | null;
  onerror: ((event: Event) => void) | null;
}

const SOCKET_OPEN = 1;
/** The longest wait between two connection attempts. */
export const MAX_RECONNECT_DELAY_MS = 15_000;

/** 1, 2, 4, 8, 15, 15, … seconds after the n-th close in a row (n from 0). */
export function reconnectDelay(attempt: number): number {
  return Math.min(MAX_RECONNECT_DELAY_MS, 1000 * 2 ** attempt);
}

/** Keys typed while disconnected are held up to this many bytes (a pasted page, not a file). */
export const HELD_INPUT_LIMIT = 4096;

export interface ConnectionTexts extends FrameTexts {
  /** The terminal's first line, until the service answers. */
  connecting: string;
  reconnecting: string;
  /** Printed when a live connection is lost. */
  connectionLost: string;
  /** Printed once per outage when the first keys are held for the reconnection. */
  inputHeld: string;
  /** Printed once per outage when held keys pass the limit and the rest is dropped. */
  inputDropped: string;
  /** Printed when a reconnection lands on a new shell. */
  newShell: string;
  /** Printed when held keys are not sent because the shell they were meant for is gone. */
  heldDiscarded: string;
}

/** Where the connection is: waiting for "ready", live, or lost and waiting to try again. */
export type ConnectionPhase = "connecting" | "connected" | "disconnected";

export interface ConnectionOptions {
  /** The working folder asked for; the service may choose another and says so in "ready". */
  folder: string;
  /**
   * Which of the person's terminals on this folder (1, 2, …): each number is a shell of its own
   * on the service, and the same number finds the same shell again after a reconnection.
   */
  tab?: number;
  /** The element the widget fills. */
  area: HTMLElement;
  texts: ConnectionTexts;
  loadWidget: () => Promise<CreateWidget>;
  /** The socket URL of a path, with a fresh one-time ticket (`wsUrl`). */
  socketUrl: (path: string) => Promise<string>;
  openSocket?: (url: string) => TerminalSocket;
  colours?: () => WidgetColours;
  /** After each "ready": held command lines may go now. */
  onReady?: () => void;
}

export class TerminalConnection {
  /** On from "ready" until the socket closes. */
  readonly connected = signal(false);
  /** The chip's state; "disconnected" from a close until the next attempt starts. */
  readonly phase = signal<ConnectionPhase>("connecting");
  /** On from a "limit" frame until the terminal is removed. */
  readonly limitReached = signal(false);
  /** Whether the last rows are in view; the jump-to-end button shows while off. */
  readonly atBottom = signal(true);
  /** The folder the service's shell runs in, as its prompt shows it, from "ready" ("" until then). */
  readonly serverFolder = signal("");
  /** The same place as the interface names it, from "ready" ("" until then). */
  readonly namedFolder = signal("");
  /** The phone row's Ctrl was pressed: the next key is sent with Ctrl. */
  readonly ctrlLatched = signal(false);

  private widget: TerminalWidget | null = null;
  private socket: TerminalSocket | null = null;
  private attempt = 0;
  private attemptsMade = 0;
  private reconnectTimer: ReturnType<typeof setTimeout> | null = null;
  private stopped = false;
  /** Text printed for the chat before the widget existed; written once it does. */
  private early: Output[] = [];
  /** Keys typed while no shell was connected, sent once the same shell is back. */
  private held: Uint8Array<ArrayBuffer>[] = [];
  private heldBytes = 0;
  /** What the person was told in this outage, so each notice is printed once. */
  private heldNoticeShown = false;
  private droppedNoticeShown = false;
  /** A shell has been connected before: a fresh one after it is a new shell, not the first. */
  private everReady = false;
  private readonly encoder = new TextEncoder();
  private readonly decoder = new TextDecoder();

  constructor(private readonly options: ConnectionOptions) {}

  /** The socket URL path for the working folder. */
  get path(): string {
    const tab = this.options.tab ?? 1;
    return "/ws/terminal?cwd=" + encodeURIComponent(this.options.folder) + (tab > 1 ? "&tab=" + tab : "");
  }

  start(): void {
    void this.connect();
  }

  /** Types a command line into the shell; false (nothing sent) while no shell is connected. */
  sendLine(line: string): boolean {
    if (!this.connected.value) return false;
    return this.sendBytes(this.encoder.encode(line + "\n"));
  }

  /** Ctrl+C to the shell's foreground process. */
  interrupt(): void {
    this.input(new Uint8Array([0x03]));
  }

  /** A key of the phone's key row, with Ctrl when it is latched (which it then releases). */
  pressRowKey(key: RowKey): void {
    const ctrl = this.ctrlLatched.peek();
    this.ctrlLatched.value = false;
    this.input(this.encoder.encode(rowKeySequence(key, ctrl)));
  }

  /** Latches or releases Ctrl for the next key. */
  toggleCtrl(): void {
    this.ctrlLatched.value = !this.ctrlLatched.peek();
  }

  /** Output of a local run, as the chat formatted it. */
  print(text: string): void {
    if (this.stopped) return;
    if (this.widget) this.widget.write(text);
    else this.early.push(text);
  }

  scrollToEnd(): void {
    this.widget?.scrollToBottom();
    this.atBottom.value = true;
  }

  visibleText(): string {
    return this.widget?.visibleText() ?? "";
  }

  focus(): void {
    this.widget?.focus();
  }

  dispose(): void {
    this.stopped = true;
    if (this.reconnectTimer !== null) clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
    const socket = this.socket;
    this.socket = null;
    if (socket) {
      socket.onopen = socket.onmessage = socket.onclose = socket.onerror = null;
      socket.close();
    }
    this.widget?.dispose();
    this.widget = null;
    this.early = [];
    this.held = [];
    this.heldBytes = 0;
    this.connected.value = false;
  }

  private async connect(): Promise<void> {
    let createWidget: CreateWidget;
    try {
      createWidget = await this.options.loadWidget();
    } catch {
      // The emulator's code did not arrive (the network dropped mid-load); nothing to show it in.
      return;
    }
    if (this.stopped) return;
    const widget = this.widget ?? this.createWidget(createWidget);
    if (this.attemptsMade++ > 0) widget.write(CRLF + coloured("dim", this.options.texts.reconnecting) + CRLF);
    this.phase.value = "connecting";

    let url: string;
    try {
      url = await this.options.socketUrl(this.path);
    } catch {
      // No ticket: the service is down or restarting. Giving up here would leave the chip on
      // "reconnecting" for good after a short outage, so this counts as one more failed attempt.
      // (An ended session never gets here: the service client leaves the page for the sign-in.)
      this.scheduleReconnect();
      return;
    }
    if (this.stopped) return;

    let socket: TerminalSocket;
    try {
      socket = (this.options.openSocket ?? ((address) => new WebSocket(address)))(url);
    } catch {
      this.scheduleReconnect();
      return;
    }
    this.socket = socket;
    socket.binaryType = "arraybuffer";
    socket.onopen = () => this.sendResize(widget.size());
    socket.onmessage = (event) => this.receive(event.data);
    socket.onclose = () => {
      if (this.socket !== socket) return;
      this.socket = null;
      if (this.connected.peek()) this.notice("red", "⚠ " + this.options.texts.connectionLost);
      this.connected.value = false;
      this.scheduleReconnect();
    };
  }

  private createWidget(create: CreateWidget): TerminalWidget {
    const widget = create(this.options.area, (this.options.colours ?? themeColours)());
    this.widget = widget;
    widget.onInput((bytes) => this.input(this.ctrlLatched.peek() ? this.applyCtrl(bytes) : bytes));
    widget.onScroll((atBottom) => (this.atBottom.value = atBottom));
    // The service sizes its pseudo-terminal from the resize frame; telling it about later refits
    // too keeps full-screen programs and line wrapping in step with what is on screen.
    widget.onResize((size) => this.sendResize(size));
    widget.write(this.options.texts.connecting + CRLF);
    for (const text of this.early) widget.write(text);
    this.early = [];
    // Whoever opens a terminal means to type into it.
    widget.focus();
    return widget;
  }

  private scheduleReconnect(): void {
    if (this.stopped) return;
    this.phase.value = "disconnected";
    const delay = reconnectDelay(this.attempt);
    this.attempt += 1;
    this.reconnectTimer = setTimeout(() => {
      this.reconnectTimer = null;
      void this.connect();
    }, delay);
  }

  private receive(data: unknown): void {
    if (!this.widget) return;
    if (data instanceof ArrayBuffer) {
      this.widget.write(new Uint8Array(data));
      return;
    }
    if (typeof data !== "string") return;
    const effect = frameEffect(data, this.options.folder, this.options.texts);
    if (!effect) return;
    for (const output of effect.writes) this.widget.write(output);
    if (effect.limit) this.limitReached.value = true;
    if (effect.ready) {
      const newShell = effect.fresh === true && this.everReady;
      this.everReady = true;
      this.attempt = 0;
      this.connected.value = true;
      this.phase.value = "connected";
      this.serverFolder.value = effect.folder ?? "";
      this.namedFolder.value = effect.cwd ?? "";
      if (newShell) this.notice("yellow", "⚠ " + this.options.texts.newShell);
      this.releaseHeld(newShell);
      this.options.onReady?.();
    }
  }

  /** The on-screen keyboard's next key after the row's Ctrl: made a control character once. */
  private applyCtrl(bytes: Uint8Array<ArrayBuffer>): Uint8Array<ArrayBuffer> {
    this.ctrlLatched.value = false;
    return this.encoder.encode(withCtrl(this.decoder.decode(bytes)));
  }

  private sendResize(size: TerminalSize): void {
    if (this.socket?.readyState !== SOCKET_OPEN) return;
    this.socket.send(JSON.stringify({ kind: "resize", cols: size.cols, rows: size.rows }));
  }

  /**
   * Keys and Ctrl+C go straight to a connected shell. Without one they are held, in order, and
   * sent when the connection is back; the person is told once, and told again if the hold fills
   * up and later keys are dropped, so nothing typed vanishes without a word.
   */
  private input(bytes: Uint8Array<ArrayBuffer>): void {
    if (this.connected.peek() && this.held.length === 0 && this.sendBytes(bytes)) return;
    if (this.heldBytes + bytes.length > HELD_INPUT_LIMIT) {
      if (!this.droppedNoticeShown) this.notice("red", "✗ " + this.options.texts.inputDropped);
      this.droppedNoticeShown = true;
      return;
    }
    this.held.push(bytes);
    this.heldBytes += bytes.length;
    if (!this.heldNoticeShown && this.everReady) this.notice("dim", "→ " + this.options.texts.inputHeld);
    this.heldNoticeShown = true;
  }

  /**
   * Sends the held keys to the shell that is back. Keys meant for a shell that no longer exists
   * are not typed into a new one, where they could run a command in a state nobody expected.
   */
  private releaseHeld(newShell: boolean): void {
    const held = this.held;
    this.held = [];
    this.heldBytes = 0;
    this.heldNoticeShown = false;
    this.droppedNoticeShown = false;
    if (held.length === 0) return;
    if (newShell) {
      this.notice("red", "✗ " + this.options.texts.heldDiscarded);
      return;
    }
    for (const bytes of held) this.sendBytes(bytes);
  }

  /**
   * A notice of the terminal itself, on a line of its own. Its leading symbol is one the
   * terminal's monospace fonts draw; emoji such as an hourglass show as an empty box there.
   */
  private notice(colour: "red" | "dim" | "yellow", text: string): void {
    this.widget?.write(CRLF + coloured(colour, text) + CRLF);
  }

  private sendBytes(bytes: Uint8Array<ArrayBuffer>): boolean {
    if (this.socket?.readyState !== SOCKET_OPEN) return false;
    this.socket.send(bytes);
    return true;
  }
}
