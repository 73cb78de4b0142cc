/**
 * What really happened to each file and command of a task, recorded as it happens. The step
 * summaries, the report and the task's end are all read from these records, so none of them can
 * claim a file that was never written or a command that never ran.
 */

export type FileOutcome =
  | { action: number; path: string; outcome: "written" }
  | { action: number; path: string; outcome: "rejected" }
  | { action: number; path: string; outcome: "cancelled" }
  | { action: number; path: string; outcome: "failed"; error: string };

export type SkipReason = "after_refusal" | "file_not_written";

export type CommandOutcome =
  | { action: number; cmd: string; verification: boolean; outcome: "ran"; exit_code: number }
  | { action: number; cmd: string; verification: boolean; outcome: "refused" }
  | { action: number; cmd: string; verification: boolean; outcome: "cancelled" }
  | { action: number; cmd: string; verification: boolean; outcome: "failed"; error: string }
  | { action: number; cmd: string; verification: boolean; outcome: "skipped"; reason: SkipReason; file?: string };

/** The part of a runner's saved state that holds the records. */
export interface OutcomeRecords {
  files?: FileOutcome[];
  commands?: CommandOutcome[];
}

/**
 * Adds a record, replacing one of the same action (and path): a runner that restarts in the
 * middle of an action does that action again and must not count it twice.
 */
export function recordFile(records: OutcomeRecords, entry: FileOutcome): void {
  records.files = [...(records.files ?? []).filter((item) => item.action !== entry.action || item.path !== entry.path), entry];
}

export function recordCommand(records: OutcomeRecords, entry: CommandOutcome): void {
  records.commands = [...(records.commands ?? []).filter((item) => item.action !== entry.action), entry];
}

export function fileOutcome(records: OutcomeRecords, path: string): FileOutcome | undefined {
  return (records.files ?? []).findLast((item) => item.path === path);
}

export function refusedCommand(records: OutcomeRecords): CommandOutcome | undefined {
  return (records.commands ?? []).find((item) => item.outcome === "refused");
}

/**
 * Why a command is not run at all: once the person refused one command the rest of its step
 * would run on a state the plan did not expect, and a check that reads a file which was never
 * written could only fail with the shell's "No such file or directory".
 */
export function skipReason(records: OutcomeRecords, reads: string | undefined): { reason: SkipReason; file?: string } | null {
  if (refusedCommand(records)) return { reason: "after_refusal" };
  if (reads !== undefined) {
    const file = fileOutcome(records, reads);
    // No record at all means the file's step ran before records were kept; it was written then.
    if (file && file.outcome !== "written") return { reason: "file_not_written", file: reads };
  }
  return null;
}

export type TaskEnd =
  | { status: "done"; clean: boolean }
  | { status: "failed"; reason: "command_refused"; command: string }
  | { status: "failed"; reason: "write_failed"; files: { path: string; error: string }[] }
  | { status: "failed"; reason: "changes_rejected" };

/**
 * How a task that reached its end really ended. A refused command leaves its step unfinished, a
 * file that could not be written leaves the work incomplete, and a task whose every change the
 * person rejected did nothing; none of them is "done". Rejecting some of the changes (or stopping
 * their writes) is the person's choice about those files: the rest is done, and the report says
 * which were left out.
 */
export function taskEnd(records: OutcomeRecords): TaskEnd {
  const refused = refusedCommand(records);
  if (refused) return { status: "failed", reason: "command_refused", command: refused.cmd };
  const files = records.files ?? [];
  const failed = files.flatMap((item) => (item.outcome === "failed" ? [{ path: item.path, error: item.error }] : []));
  if (failed.length > 0) return { status: "failed", reason: "write_failed", files: failed };
  // Rejecting a change and stopping its write are both the person's own "no" to that file.
  if (files.length > 0 && files.every((item) => item.outcome === "rejected" || item.outcome === "cancelled")) return { status: "failed", reason: "changes_rejected" };
  const commands = records.commands ?? [];
  const clean = files.every((item) => item.outcome === "written")
    && commands.every((item) => item.outcome === "ran" && item.exit_code === 0);
  return { status: "done", clean };
}
