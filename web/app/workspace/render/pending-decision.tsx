/**
 * The approve and reject pair of a message waiting for the user's consent. The approving button
 * says what it will do: apply the files shown, or run the command. Ctrl+Enter approves and
 * Escape rejects while focus is inside the frame, so the keys never act on a decision the user is
 * not looking at.
 */
import { useEffect } from "preact/hooks";
import { Check, X } from "lucide-preact";
import { t } from "../../../lib/i18n/index.ts";

/** Two buzzes with a pause, where the device can vibrate. */
export const DECISION_VIBRATION = [200, 100, 200];

/** What approving does: write the files shown, run a command line, or (for a request of neither kind) allow it. */
export type DecisionAction = "apply" | "run" | "approve";

const ACTION_WORDS = { apply: "applyCode", run: "runCommand", approve: "renderApprove" } as const;

export interface PendingDecisionProps {
  action: DecisionAction;
  busy: boolean;
  /** Why the last decision did not reach the service; the buttons stay so it can be made again. */
  error?: string;
  onApprove: () => void;
  onReject: () => void;
}

export function PendingDecision({ action, busy, error, onApprove, onReject }: PendingDecisionProps) {
  const word = t(ACTION_WORDS[action]);
  useEffect(() => {
    try {
      navigator.vibrate?.(DECISION_VIBRATION);
    } catch {
      // Vibration refused (no user gesture yet, or not supported): nothing to do.
    }
  }, []);

  const onKeyDown = (event: KeyboardEvent) => {
    if (busy) return;
    if (event.key === "Enter" && event.ctrlKey) {
      event.preventDefault();
      event.stopPropagation();
      onApprove();
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      onReject();
    }
  };

  return (
    <div class="rd-decision" role="group" aria-label={t("renderDecisionLabel")} tabIndex={-1} onKeyDown={onKeyDown}>
      <button type="button" class="rd-decision-btn rd-decision-approve" disabled={busy} title={t("renderApproveKeyTip", { what: word })} onClick={onApprove}>
        <Check size={16} aria-hidden="true" /> {word}
      </button>
      <button type="button" class="rd-decision-btn" disabled={busy} title={t("renderRejectTip")} onClick={onReject}>
        <X size={16} aria-hidden="true" /> {t("rejectCode")}
      </button>
      {error && (
        <p class="rd-decision-error" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}
