/**
 * The changes applied from the chat in the current project, newest first: which file, when and
 * from which task, the change itself on demand, and "Undo" while the file is still exactly as the
 * change left it (checked against the file when the dialog opens and again by the undo itself).
 */
import { useEffect, useState } from "preact/hooks";
import { History, Undo2 } from "lucide-preact";
import { t } from "../../../../lib/i18n/index.ts";
import { formatDateTime } from "../../../../lib/format.ts";
import { DialogFrame } from "../../../../components/dialog-frame.tsx";
import type { PanelProps } from "../../shell/panel-props.ts";
import {
  ChangeReview,
  appliedLogVersion,
  applyErrorText,
  markUndone,
  readAppliedLog,
  stillAsApplied,
  undoApplied,
  type AppliedEntry,
} from "../../render/review.ts";
import "./applied-changes.css";

export type AppliedChangesDialogProps = Pick<PanelProps, "onClose" | "projectId" | "reviewFiles"> & Partial<Pick<PanelProps, "tasks">>;

/** The task's title as the sidebar shows it; a task no longer listed keeps its id. */
function taskName(taskId: string, tasks: AppliedChangesDialogProps["tasks"]): string {
  const task = tasks?.find((item) => item.id === taskId);
  return task?.title?.trim() || task?.prompt?.trim().slice(0, 60) || taskId;
}

function EntryRow({ entry, props }: { entry: AppliedEntry; props: AppliedChangesDialogProps }) {
  const files = props.reviewFiles;
  const [open, setOpen] = useState(false);
  const [undoable, setUndoable] = useState<boolean | null>(null);
  const [error, setError] = useState("");

  useEffect(() => {
    let live = true;
    if (!files || !entry.change || entry.undone) return setUndoable(false);
    void stillAsApplied(files, entry.change).then((same) => live && setUndoable(same));
    return () => {
      live = false;
    };
  }, [files, entry]);

  const undo = async () => {
    if (!files || !entry.change) return;
    setError("");
    const undone = await undoApplied(files, entry.change);
    if (!undone.ok) {
      setUndoable(false);
      // A file changed or removed since says so in the row itself; other failures are errors.
      return setError(undone.code === "changed" || undone.code === "deleted" ? "" : applyErrorText(undone));
    }
    markUndone(files.projectKey, entry.id);
  };

  return (
    <li class="applied-row">
      <div class="applied-head">
        <button type="button" class="applied-path" aria-expanded={open} onClick={() => setOpen(!open)}>
          {entry.path}
        </button>
        <span class="applied-meta">
          {formatDateTime(entry.at)} · {entry.taskId ? t("appliedFromTask", { name: taskName(entry.taskId, props.tasks) }) : t("appliedNoTask")}
        </span>
        {entry.undone ? (
          <span class="applied-meta">{t("applyUndone")}</span>
        ) : (
          <>
            {undoable && (
              <button type="button" class="applied-undo" onClick={() => void undo()}>
                <Undo2 size={14} aria-hidden="true" /> {t("undoApply")}
              </button>
            )}
            {undoable === false && files && entry.change && <span class="applied-meta">{t("appliedUndoGone")}</span>}
          </>
        )}
      </div>
      {error && (
        <p class="applied-error" role="alert">
          {error}
        </p>
      )}
      {open && entry.change && (
        <ChangeReview name={entry.path} original={entry.change.before?.text ?? ""} proposed={entry.change.after.text} isNew={entry.change.before === null} />
      )}
    </li>
  );
}

export function AppliedChangesDialog(props: AppliedChangesDialogProps) {
  // Read again whenever a change is applied or undone anywhere in the page.
  const version = appliedLogVersion.value;
  const key = props.reviewFiles?.projectKey ?? props.projectId;
  const [entries, setEntries] = useState<AppliedEntry[]>(() => (key ? readAppliedLog(key) : []));
  useEffect(() => setEntries(key ? readAppliedLog(key) : []), [key, version]);

  return (
    <DialogFrame
      title={
        <>
          <History size={18} aria-hidden="true" /> {t("appliedTitle")}
        </>
      }
      onClose={props.onClose}
      wide
    >
      {entries.length === 0 ? (
        <p class="applied-empty">{t("appliedEmpty")}</p>
      ) : (
        <ul class="applied-list">
          {entries.map((entry) => (
            <EntryRow key={entry.id + (entry.undone ? "-undone" : "")} entry={entry} props={props} />
          ))}
        </ul>
      )}
    </DialogFrame>
  );
}
