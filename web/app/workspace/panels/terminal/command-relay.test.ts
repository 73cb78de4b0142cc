import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CommandRelay, PENDING_COMMAND_DELAY_MS } from "./command-relay.ts";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

/** A relay over a shell that is connected when the test says so; `sent` is what reached it. */
function setup(connected = true) {
  const shell = { connected, sent: [] as string[], refuse: false };
  const consumed: string[] = [];
  const relay = new CommandRelay(
    {
      ready: () => shell.connected,
      sendLine: (line) => {
        if (shell.refuse) return false;
        shell.sent.push(line);
        return true;
      },
    },
    (line) => consumed.push(line),
  );
  return { relay, shell, consumed };
}

describe("command relay", () => {
  it("types the pending command 700 ms after opening, then reports it consumed", () => {
    const { relay, shell, consumed } = setup();
    relay.notePending("npm test");
    vi.advanceTimersByTime(PENDING_COMMAND_DELAY_MS - 1);
    expect(shell.sent).toEqual([]);
    expect(consumed).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(PENDING_COMMAND_DELAY_MS).toBe(700);
    expect(shell.sent).toEqual(["npm test"]);
    expect(consumed).toEqual(["npm test"]);
  });

  it("holds the pending command until the shell is connected instead of losing it", () => {
    const { relay, shell, consumed } = setup(false);
    relay.notePending("make build");
    vi.advanceTimersByTime(5000);
    expect(shell.sent).toEqual([]);
    expect(consumed).toEqual(["make build"]);
    shell.connected = true;
    relay.flush();
    relay.flush();
    expect(shell.sent).toEqual(["make build"]);
  });

  it("lets lines handed over during the delay follow the pending command, in order", () => {
    const { relay, shell } = setup();
    relay.notePending("cd app");
    relay.send("ls");
    relay.send("git status");
    expect(shell.sent).toEqual([]);
    vi.advanceTimersByTime(PENDING_COMMAND_DELAY_MS);
    expect(shell.sent).toEqual(["cd app", "ls", "git status"]);
  });

  it("sends a line handed over at once when connected, and keeps it while the shell is away", () => {
    const { relay, shell } = setup();
    relay.send("pwd");
    expect(shell.sent).toEqual(["pwd"]);
    shell.connected = false;
    relay.send("whoami");
    shell.connected = true;
    shell.refuse = true; // the socket closed between the check and the send
    relay.flush();
    shell.refuse = false;
    relay.flush();
    expect(shell.sent).toEqual(["pwd", "whoami"]);
  });

  it("handles each pending command once per opening; the same one seen again is not typed twice", () => {
    const { relay, shell } = setup();
    relay.notePending("ls");
    vi.advanceTimersByTime(PENDING_COMMAND_DELAY_MS);
    relay.notePending(null);
    relay.notePending("ls");
    vi.advanceTimersByTime(PENDING_COMMAND_DELAY_MS);
    relay.notePending("pwd");
    vi.advanceTimersByTime(PENDING_COMMAND_DELAY_MS);
    expect(shell.sent).toEqual(["ls", "pwd"]);
  });

  it("on closing drops what waits and still reports the pending command consumed", () => {
    const { relay, shell, consumed } = setup(false);
    relay.notePending("rm -rf build");
    relay.send("echo later");
    relay.dispose();
    expect(consumed).toEqual(["rm -rf build"]);
    shell.connected = true;
    vi.advanceTimersByTime(PENDING_COMMAND_DELAY_MS);
    relay.flush();
    relay.send("after close");
    expect(shell.sent).toEqual([]);
    expect(consumed).toEqual(["rm -rf build"]);
  });
});
