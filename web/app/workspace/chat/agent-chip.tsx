/**
 * The chosen agent beside the model picker: it says which agent the next task goes to, opens
 * the agents panel to choose another, and its cross goes back to automatic. Nothing is shown
 * while the service picks the agents itself.
 */
import { Bot, X } from "lucide-preact";
import { locale, t } from "../../../lib/i18n/index.ts";
import { agentChoice, agentName, chooseAgent } from "./agent-choice.ts";

export function AgentChip(props: { onChoose: () => void }) {
  const choice = agentChoice.value;
  if (!choice) return null;
  const label = t("agentChipLabel", { name: agentName(choice, locale.value) });
  return (
    <span class="chat-agent-chip">
      <button type="button" class="chat-agent-chip-body" title={t("agentChipHint")} onClick={props.onChoose}>
        <Bot size={13} aria-hidden="true" />
        <span class="chat-agent-chip-name">{label}</span>
      </button>
      <button type="button" class="chat-chip-remove" aria-label={t("agentChipClear")} title={t("agentChipClear")} onClick={() => chooseAgent(null)}>
        <X size={12} aria-hidden="true" />
      </button>
    </span>
  );
}
