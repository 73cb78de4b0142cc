/**
 * What the project's record of applied changes says about one code block: whether it was
 * applied from this task (and taken back since), and whether the file is still exactly as that
 * write left it, so an undo would go through. A code block's own state is gone after a reload;
 * this brings its "Applied" and "Undo apply" back.
 */
import { useEffect, useMemo, useState } from "preact/hooks";
import { appliedLogVersion, findAppliedFrom, type AppliedEntry } from "./applied-log.ts";
import { stillAsApplied } from "./apply-change.ts";
import type { ReviewFiles } from "./review-files.ts";

export interface RecordedApply {
  entry: AppliedEntry;
  /** Whether the file still has the hash the write left: null while that is being read. */
  undoable: boolean | null;
}

/** The newest recorded apply of `code` in the chat's task, or null; `enabled` false looks nothing up. */
export function useRecordedApply(files: ReviewFiles | null, enabled: boolean, code: string): RecordedApply | null {
  // Read again whenever a change is applied or undone anywhere in the page.
  const version = appliedLogVersion.value;
  const entry = useMemo(
    () => (files && enabled ? findAppliedFrom(files.projectKey, files.currentTask(), code) : null),
    [files, enabled, code, version],
  );
  const [checked, setChecked] = useState<{ id: string; same: boolean } | null>(null);
  const change = entry && !entry.undone ? entry.change : null;

  useEffect(() => {
    if (!files || !entry || !change) return;
    let live = true;
    void stillAsApplied(files, change).then((same) => {
      if (live) setChecked({ id: entry.id, same });
    });
    return () => {
      live = false;
    };
  }, [files, entry?.id, change]);

  if (!entry) return null;
  return { entry, undoable: change === null ? false : checked?.id === entry.id ? checked.same : null };
}
