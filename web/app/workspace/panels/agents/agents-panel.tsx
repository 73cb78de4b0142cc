/**
 * The agents catalogue: a grid of the service's agents, each with its category and depth. A click
 * hands the agent's id to the shell, which stores the pick and closes the panel.
 */
import { useEffect } from "preact/hooks";
import { Bot } from "lucide-preact";
import { locale, t } from "../../../../lib/i18n/index.ts";
import { PanelModal } from "../../../../components/panel-modal.tsx";
import type { PanelProps } from "../../shell/panel-props.ts";
import { agentCatalogue, agentText, loadAgentCatalogue, MAX_AGENTS_SHOWN, type AgentInfo } from "./agents-catalogue.ts";
import "./agents.css";

export type AgentsPanelProps = Pick<PanelProps, "onClose" | "onAgentPicked">;

export function AgentsPanel(props: AgentsPanelProps) {
  useEffect(() => void loadAgentCatalogue(), []);
  const agents = agentCatalogue.value ?? [];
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
      {agents.length === 0 ? (
        // A failed catalogue looks the same as one still on its way: there is nothing to pick.
        <p class="agents-waiting" role="status" aria-label={t("toolsAgentsLoading")}>
          …
        </p>
      ) : (
        <ul class="agents-grid">
          {agents.slice(0, MAX_AGENTS_SHOWN).map((agent) => (
            <li key={agent.id}>
              <AgentCard agent={agent} onPick={() => props.onAgentPicked(agent.id)} />
            </li>
          ))}
        </ul>
      )}
    </PanelModal>
  );
}

function AgentCard(props: { agent: AgentInfo; onPick: () => void }) {
  const { agent } = props;
  const ru = locale.value === "ru";
  const name = agentText(agent, ru ? "name_ru" : "name_en");
  const description = agentText(agent, ru ? "desc_ru" : "desc_en");
  // The service names each category in both languages; the English one is the fallback.
  const category = (ru && agentText(agent, "category_ru")) || agentText(agent, "category");
  const deep = agent.tier === "deep";
  return (
    <button type="button" class="agent-card" onClick={props.onPick}>
      <span class="agent-head">
        <span class="agent-dot" aria-hidden="true" />
        <span class="agent-name">{name}</span>
      </span>
      <span class="agent-desc">{description}</span>
      <span class="agent-chips">
        {category && <span class="agent-chip">{category}</span>}
        <span class={"agent-chip" + (deep ? " agent-chip-deep" : "")}>{deep ? t("deep") : t("fast")}</span>
      </span>
    </button>
  );
}
