/**
 * The files of an approval: a summary over all of them and each file's change. For a project on
 * this computer the person may untick files; the approval still goes out as approved, and the
 * desktop's job runner holds the unticked files back when their write jobs arrive. A service
 * project takes the approval whole, since the service takes no list of files.
 */
import { useContext, useState } from "preact/hooks";
import type { PatchEntry } from "../chat/types.ts";
import { t } from "../../../lib/i18n/index.ts";
import { samePath, setLeftOutFiles } from "./left-out-files.ts";
import { PatchView } from "./patch-view.tsx";
import { patchSummary } from "./patch-lines.ts";
import { ReviewFilesContext } from "./review-files.ts";

export interface PatchReviewProps {
  entries: readonly PatchEntry[];
  /** The service's approval these files belong to; "" for none (no ticks then). */
  approvalId: string;
  /** While the decision is on its way the ticks stay as they are. */
  busy: boolean;
  /** The request was decided already: its files are shown folded, as a record. */
  decided?: boolean;
}

export function PatchReview({ entries, approvalId, busy, decided }: PatchReviewProps) {
  const files = useContext(ReviewFilesContext);
  const [leftOut, setLeftOut] = useState<ReadonlySet<string>>(() => new Set());
  if (entries.length === 0) return null;
  const selectable = approvalId !== "" && files?.local === true;
  const totals = entries.reduce(
    (sum, entry) => {
      const one = patchSummary(entry);
      return { added: sum.added + one.added, removed: sum.removed + one.removed };
    },
    { added: 0, removed: 0 },
  );

  const toggle = (path: string, checked: boolean) => {
    const next = new Set(leftOut);
    if (checked) next.delete(samePath(path));
    else next.add(samePath(path));
    setLeftOut(next);
    if (files) setLeftOutFiles(files.currentTask(), approvalId, [...next]);
  };

  return (
    <div class="rd-patches">
      {entries.length > 1 && (
        <p class="rd-patches-summary">
          <span>{t("reviewFilesSummary", { n: entries.length })}</span>
          <span class="rd-add-ink">+{totals.added}</span>
          <span class="rd-del-ink">
            {"\u2212"}
            {totals.removed}
          </span>
          {leftOut.size > 0 && <span class="rd-muted">{t("reviewFilesLeftOut", { n: leftOut.size })}</span>}
        </p>
      )}
      {entries.map((entry, index) => (
        <PatchView
          key={index}
          entry={entry}
          folded={decided}
          tick={selectable ? { checked: !leftOut.has(samePath(entry.path)), disabled: busy, onChange: (checked) => toggle(entry.path, checked) } : undefined}
        />
      ))}
    </div>
  );
}
