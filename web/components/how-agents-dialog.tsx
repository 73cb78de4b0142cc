/** "How agents work": five short steps from a request to a report. */
import { t, type DictKey } from "../lib/i18n/index.ts";
import { DialogFrame } from "./dialog-frame.tsx";

const STEPS: readonly DictKey[] = ["ha1", "ha2", "ha3", "ha4", "ha5"];

export function HowAgentsDialog(props: { onClose: () => void }) {
  return (
    <DialogFrame
      title={t("howAgentsTitle")}
      onClose={props.onClose}
      footer={
        <button type="button" class="btn btn-block" onClick={props.onClose}>
          {t("dialogClose")}
        </button>
      }
    >
      <div class="how-agents-steps">
        {STEPS.map((key, index) => (
          <div class="how-agents-step" key={key}>
            <span class="how-agents-num">{index + 1}</span>
            <p>{t(key)}</p>
          </div>
        ))}
      </div>
    </DialogFrame>
  );
}
