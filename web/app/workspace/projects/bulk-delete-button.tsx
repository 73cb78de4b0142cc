/** The selection mode's footer button: delete every selected project and chat after one question. */
import type { Task } from "@quorix/protocol";
import { Trash2 } from "lucide-preact";
import { useState } from "preact/hooks";
import { fill, t } from "../../../lib/i18n/index.ts";
import type { ProjectItem } from "./projects-store.ts";
import { bulkDelete, splitSelection } from "./bulk-delete.ts";
import "./bulk-delete.css";

export interface BulkDeleteButtonProps {
  /** The selection keys: "p:" + project id, "c:" + chat id. */
  selected: ReadonlySet<string>;
  projects: readonly ProjectItem[];
  chats: readonly Task[];
  /** Called after the service deleted them: leave selection mode and reload. */
  onDeleted: () => void;
}

export function BulkDeleteButton(props: BulkDeleteButtonProps) {
  const [busy, setBusy] = useState(false);
  const count = props.selected.size;
  const run = async () => {
    setBusy(true);
    const done = await bulkDelete(splitSelection(props.selected), props.projects, props.chats);
    setBusy(false);
    if (done) props.onDeleted();
  };
  return (
    <div class="bulk-delete-foot">
      <button type="button" class="btn btn-danger bulk-delete-btn" disabled={count === 0 || busy} onClick={() => void run()}>
        <Trash2 size={14} aria-hidden /> {fill(t("deleteSelectedN"), { n: count })}
      </button>
    </div>
  );
}
