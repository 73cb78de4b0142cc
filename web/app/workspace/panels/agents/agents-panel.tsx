/**
 * The agents catalogue: a grid of the service's agents, each with its category and depth, after
 * an "Automatic" card. It says what a choice changes (the next new task goes to that agent) and
 * marks the one chosen; a click keeps the pick as the chat's choice and tells the shell, which
 * closes the panel.
 */
import { useEffect } from "preact/hooks";
import { Bot, Check, Sparkles } from "lucide-preact";
import { locale, t } from "../../../../lib/i18n/index.ts";
import { PanelModal } from "../../../../components/panel-modal.tsx";
import type { PanelProps } from "../../shell/panel-props.ts";
import { agentChoice, chooseAgent } from "../../chat/index.ts";
import { agentCatalogue, agentText, loadAgentCatalogue, MAX_AGENTS_SHOWN, type AgentInfo } from "./agents-catalogue.ts";
import "./agents.css";

export type AgentsPanelProps = Pick<PanelProps, "onClose" | "onAgentPicked">;

export function AgentsPanel(props: AgentsPanelProps) {
  useEffect(() => void loadAgentCatalogue(), []);
  const agents = agentCatalogue.value ?? [];
  const chosen = agentChoice.value?.id ?? "";
  const pick = (agent: AgentInfo | null) => {
    chooseAgent(agent && { id: agent.id, name_ru: agentText(agent, "name_ru"), name_en: agentText(agent, "name_en") });
    props.onAgentPicked(agent?.id ?? "");
  };
  return (
    <PanelModal
      open
      onClose={props.onClose}
      label={t("agentsPick")}
      title={
        <>
          <Bot size={18} aria-hidden />
          {t("agentsPick")}
        </>
      }
    >
      <p class="agents-note">{t("agentsPickedNote")}</p>
      {agents.length === 0 ? (
        // A failed catalogue looks the same as one still on its way: there is nothing to pick.
        <p class="agents-waiting" role="status" aria-label={t("toolsAgentsLoading")}>
          …
        </p>
      ) : (
        <ul class="agents-grid">
          <li>
            <button type="button" class={"agent-card" + (chosen === "" ? " agent-card-chosen" : "")} aria-pressed={chosen === ""} onClick={() => pick(null)}>
              <span class="agent-head">
                <Sparkles size={14} aria-hidden="true" />
                <span class="agent-name">{t("agentsAutomatic")}</span>
              </span>
              <span class="agent-desc">{t("agentsAutomaticDesc")}</span>
              {chosen === "" && <ChosenMark />}
            </button>
          </li>
          {agents.slice(0, MAX_AGENTS_SHOWN).map((agent) => (
            <li key={agent.id}>
              <AgentCard agent={agent} chosen={agent.id === chosen} onPick={() => pick(agent)} />
            </li>
          ))}
        </ul>
      )}
    </PanelModal>
  );
}

function ChosenMark() {
  return (
    <span class="agent-chips">
      <span class="agent-chip agent-chip-chosen">
        <Check size={12} aria-hidden="true" /> {t("agentsChosen")}
      </span>
    </span>
  );
}

function AgentCard(props: { agent: AgentInfo; chosen: boolean; onPick: () => void }) {
  const { agent } = props;
  const ru = locale.value === "ru";
  const name = agentText(agent, ru ? "name_ru" : "name_en");
  const description = agentText(agent, ru ? "desc_ru" : "desc_en");
  // The service names each category in both languages; the English one is the fallback.
  const category = (ru && agentText(agent, "category_ru")) || agentText(agent, "category");
  const deep = agent.tier === "deep";
  return (
    <button type="button" class={"agent-card" + (props.chosen ? " agent-card-chosen" : "")} aria-pressed={props.chosen} onClick={props.onPick}>
      <span class="agent-head">
        <span class="agent-dot" aria-hidden="true" />
        <span class="agent-name">{name}</span>
      </span>
      <span class="agent-desc">{description}</span>
      <span class="agent-chips">
        {category && <span class="agent-chip">{category}</span>}
        <span class={"agent-chip" + (deep ? " agent-chip-deep" : "")}>{deep ? t("deep") : t("fast")}</span>
        {props.chosen && (
          <span class="agent-chip agent-chip-chosen">
            <Check size={12} aria-hidden="true" /> {t("agentsChosen")}
          </span>
        )}
      </span>
    </button>
  );
}
