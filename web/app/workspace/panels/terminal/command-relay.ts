/**
 * Command lines the chat hands to the open terminal. A line that arrives before the shell is
 * connected waits for the next "ready" instead of being lost, and lines go out in the order they
 * were handed over. The command that opened the panel (the shell's pending command) goes out
 * 700 ms after the opening, so the person sees the terminal before it starts typing.
 */

/** Delay between opening the panel and typing the command that opened it. */
export const PENDING_COMMAND_DELAY_MS = 700;

export interface RelayTarget {
  /** Whether a shell is connected now. */
  ready(): boolean;
  /** Types the line plus LF; false when it could not go out. */
  sendLine(line: string): boolean;
}

export class CommandRelay {
  private queue: string[] = [];
  private lastPending: string | null = null;
  private pendingTimer: ReturnType<typeof setTimeout> | null = null;
  private disposed = false;

  /**
   * `consume` tells the shell its pending command was taken over, so that it is not handed over
   * again on the next opening.
   */
  constructor(
    private readonly target: RelayTarget,
    private readonly consume: (line: string) => void,
  ) {}

  /** The send function the shell calls while the panel is open. */
  send(line: string): void {
    if (this.disposed) return;
    this.queue.push(line);
    this.flush();
  }

  /**
   * The shell's pending command changed. A command equal to the last one handled during this
   * opening is the same hand-over seen again, not a new one.
   */
  notePending(line: string | null): void {
    if (this.disposed || line === null || line === this.lastPending) return;
    this.lastPending = line;
    this.queue.push(line);
    // Lines handed over directly during the delay wait behind it, keeping their order.
    if (this.pendingTimer !== null) clearTimeout(this.pendingTimer);
    this.pendingTimer = setTimeout(() => {
      this.pendingTimer = null;
      this.consume(line);
      this.flush();
    }, PENDING_COMMAND_DELAY_MS);
  }

  /** Sends what waits, once a shell is connected and no opening delay runs. */
  flush(): void {
    if (this.disposed || this.pendingTimer !== null) return;
    while (this.queue.length > 0 && this.target.ready()) {
      if (!this.target.sendLine(this.queue[0]!)) return;
      this.queue.shift();
    }
  }

  /**
   * The panel closed: lines still waiting are dropped (typing them into a terminal opened later,
   * perhaps on another folder, would surprise), and the pending command counts as taken over.
   */
  dispose(): void {
    this.disposed = true;
    if (this.pendingTimer !== null) {
      clearTimeout(this.pendingTimer);
      this.pendingTimer = null;
      if (this.lastPending !== null) this.consume(this.lastPending);
    }
    this.queue = [];
  }
}
