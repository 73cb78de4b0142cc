/**
 * One file an approval would write: its path, added and removed counts and, once opened, the
 * whole change in the editor's merge view (drawn lazily by the editor, unchanged runs folded).
 * Where the person may leave files out, a tick beside the file says whether it will be written.
 */
import { useState } from "preact/hooks";
import { Pencil } from "lucide-preact";
import type { PatchEntry } from "../chat/types.ts";
import { t } from "../../../lib/i18n/index.ts";
import { ChangeReview } from "./change-review.tsx";
import { patchSummary, patchTexts } from "./patch-lines.ts";

export interface PatchTick {
  checked: boolean;
  disabled: boolean;
  onChange: (checked: boolean) => void;
}

export function PatchView({ entry, tick, folded }: { entry: PatchEntry; tick?: PatchTick; folded?: boolean }) {
  const summary = patchSummary(entry);
  // A decided request's files are history: they stay folded until asked for.
  const [open, setOpen] = useState(!folded && summary.openAtFirst);
  const texts = open ? patchTexts(entry) : null;
  return (
    <div class={"rd-patch-row" + (tick && !tick.checked ? " rd-patch-left-out" : "")}>
      {tick && (
        <input
          type="checkbox"
          class="rd-patch-tick"
          checked={tick.checked}
          disabled={tick.disabled}
          aria-label={t("reviewFileTick", { name: entry.path })}
          title={t("reviewFileTick", { name: entry.path })}
          onChange={(event) => tick.onChange(event.currentTarget.checked)}
        />
      )}
      <details class="rd-card rd-patch" open={open} onToggle={(event) => setOpen((event.currentTarget as HTMLDetailsElement).open)}>
        <summary>
          <Pencil class="rd-patch-icon" size={13} aria-hidden="true" />
          <span class="rd-patch-path">{entry.path}</span>
          <span class="rd-add-ink">+{summary.added}</span>
          {summary.removed > 0 && (
            <span class="rd-del-ink">
              {"\u2212"}
              {summary.removed}
            </span>
          )}
          {!summary.isDiff && <span class="rd-muted">{t("patchNewContent")}</span>}
          <span class="rd-chevron" aria-hidden="true">
            {"\u203A"}
          </span>
        </summary>
        {texts && <ChangeReview name={entry.path} original={texts.original} proposed={texts.proposed} isNew={!summary.isDiff} />}
      </details>
    </div>
  );
}
