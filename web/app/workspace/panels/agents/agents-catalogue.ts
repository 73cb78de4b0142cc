/**
 * The service's agents, asked for once per page: the first opening of the panel fetches them and
 * every later opening shows the same list. A failed or malformed answer is kept as an empty list
 * too, so a broken catalogue is not asked for again and again while the page lives.
 */
import { signal } from "@preact/signals";
import type { AgentInfo } from "@quorix/protocol";
import { api } from "../../../../lib/api.ts";

export type { AgentInfo };

/** The panel shows at most this many cards: a catalogue beyond it would only slow the panel down. */
export const MAX_AGENTS_SHOWN = 200;

/** The list once it arrived (empty after a failure); null before the first answer. */
export const agentCatalogue = signal<readonly AgentInfo[] | null>(null);

let request: Promise<void> | null = null;

/** Fetches the catalogue on the first call; later calls share that one request. */
export function loadAgentCatalogue(): Promise<void> {
  request ??= api.get<unknown>("/agents").then(
    (answer) => {
      agentCatalogue.value = Array.isArray(answer) ? (answer as AgentInfo[]) : [];
    },
    () => {
      agentCatalogue.value = [];
    },
  );
  return request;
}

/** Forgets the catalogue (tests start each case on a fresh page). */
export function resetAgentCatalogue(): void {
  request = null;
  agentCatalogue.value = null;
}

/** A text field of an agent, or "" when the service left it out or sent something else. */
export function agentText(agent: AgentInfo, field: keyof AgentInfo): string {
  const value = agent[field];
  return typeof value === "string" ? value : "";
}
