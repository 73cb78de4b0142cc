/**
 * Fakes for the terminal's tests: a socket the test plays the service through, and a widget that
 * records what was written into it.
 */
import type { Output } from "./frames.ts";
import type { TerminalSocket } from "./connection.ts";
import type { CreateWidget, TerminalSize, TerminalWidget } from "./widget.ts";

export class FakeSocket implements TerminalSocket {
  /** Every socket opened since the last `reset`, oldest first. */
  static opened: FakeSocket[] = [];
  static reset(): void {
    FakeSocket.opened = [];
  }
  static get last(): FakeSocket {
    const socket = FakeSocket.opened.at(-1);
    if (!socket) throw new Error("no socket was opened");
    return socket;
  }

  binaryType: BinaryType = "blob";
  readyState = 0;
  readonly sent: (string | Uint8Array)[] = [];
  closedByClient = false;
  onopen: ((event: Event) => void) | null = null;
  onmessage: ((event: MessageEvent) => void) | null = null;
  onclose: ((event: CloseEvent) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;

  constructor(readonly url: string) {
    FakeSocket.opened.push(this);
  }

  send(data: string | Uint8Array): void {
    if (this.readyState !== 1) throw new Error("send on a socket that is not open");
    this.sent.push(data);
  }

  close(): void {
    this.closedByClient = true;
    this.readyState = 3;
  }

  /** The service accepts the connection. */
  accept(): void {
    this.readyState = 1;
    this.onopen?.(new Event("open"));
  }

  /** A JSON frame from the service. */
  frame(kind: string, data: Record<string, unknown>): void {
    this.text(JSON.stringify({ kind, data }));
  }

  text(raw: string): void {
    this.onmessage?.(new MessageEvent("message", { data: raw }));
  }

  bytes(text: string): void {
    this.onmessage?.(new MessageEvent("message", { data: new TextEncoder().encode(text).buffer }));
  }

  /** The service (or the network) ends the connection. */
  drop(): void {
    this.readyState = 3;
    this.onclose?.(new CloseEvent("close"));
  }

  /** Binary frames sent so far, decoded. */
  typed(): string[] {
    return this.sent.filter((item): item is Uint8Array => typeof item !== "string").map((bytes) => new TextDecoder().decode(bytes));
  }
}

export class FakeWidget implements TerminalWidget {
  readonly writes: Output[] = [];
  disposed = false;
  scrolledToBottom = 0;
  private inputListener: ((bytes: Uint8Array<ArrayBuffer>) => void) | null = null;
  private scrollListener: ((atBottom: boolean) => void) | null = null;
  private resizeListener: ((size: TerminalSize) => void) | null = null;

  constructor(private currentSize: TerminalSize = { cols: 97, rows: 31 }) {}

  write(data: Output): void {
    this.writes.push(data);
  }
  onInput(listener: (bytes: Uint8Array<ArrayBuffer>) => void): void {
    this.inputListener = listener;
  }
  onScroll(listener: (atBottom: boolean) => void): void {
    this.scrollListener = listener;
  }
  onResize(listener: (size: TerminalSize) => void): void {
    this.resizeListener = listener;
  }
  size(): TerminalSize {
    return this.currentSize;
  }
  scrollToBottom(): void {
    this.scrolledToBottom += 1;
  }
  visibleText(): string {
    return this.text();
  }
  focus(): void {}
  dispose(): void {
    this.disposed = true;
  }

  /** Everything written, as the text it stands for (bytes decoded as UTF-8). */
  text(): string {
    return this.writes.map((item) => (typeof item === "string" ? item : new TextDecoder().decode(item))).join("");
  }
  type(text: string): void {
    this.inputListener?.(new TextEncoder().encode(text));
  }
  scroll(atBottom: boolean): void {
    this.scrollListener?.(atBottom);
  }
  refit(size: TerminalSize): void {
    this.currentSize = size;
    this.resizeListener?.(size);
  }
}

/** A widget loader that hands out recording widgets and keeps them for the test. */
export function fakeWidgetLoader() {
  const widgets: FakeWidget[] = [];
  const create: CreateWidget = () => {
    const widget = new FakeWidget();
    widgets.push(widget);
    return widget;
  };
  return { widgets, load: () => Promise.resolve(create) };
}

/** Lets queued promise callbacks run (the connection awaits its loader and its ticket). */
export async function settle(): Promise<void> {
  for (let i = 0; i < 10; i++) await Promise.resolve();
}
