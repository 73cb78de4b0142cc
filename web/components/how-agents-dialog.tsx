/** "How agents work": five short steps from a request to a report. */
import { t, type DictKey } from "../lib/i18n/index.ts";
import { useEscape } from "./use-escape.ts";
import "./dialog.css";

const STEPS: readonly DictKey[] = ["ha1", "ha2", "ha3", "ha4", "ha5"];

export function HowAgentsDialog(props: { onClose: () => void }) {
  useEscape(props.onClose);
  return (
    <div
      class="dialog-backdrop"
      onClick={(event) => {
        if (event.target === event.currentTarget) props.onClose();
      }}
    >
      <div class="dialog-card" role="dialog" aria-modal="true" aria-label={t("howAgentsTitle")}>
        <div class="dialog-head">
          <h2 class="dialog-title">{t("howAgentsTitle")}</h2>
          <button type="button" class="dialog-x" aria-label="Close" onClick={props.onClose}>
            ×
          </button>
        </div>
        <div class="dialog-body how-agents-steps">
          {STEPS.map((key, index) => (
            <div class="how-agents-step" key={key}>
              <span class="how-agents-num">{index + 1}</span>
              <p>{t(key)}</p>
            </div>
          ))}
        </div>
        <div class="how-agents-foot">
          <button type="button" class="btn btn-block" onClick={props.onClose}>
            {t("cancel")}
          </button>
        </div>
      </div>
    </div>
  );
}
