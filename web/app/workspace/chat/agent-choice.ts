/**
 * The agent the person chose for their next tasks, kept across visits. The agents panel sets it,
 * the composer shows it, and a new task's request carries its id; no choice leaves the picking
 * to the service. The names are kept with the id so the composer can name the agent without
 * asking the service for the whole catalogue.
 */
import { signal } from "@preact/signals";
import { readStorage, removeStorage, writeStorage } from "../../../lib/storage/storage.ts";
import { AGENT_KEY } from "../../../lib/storage/keys.ts";

/** Where the choice is kept. Older versions kept the bare id here; that still reads as a choice. */

export interface AgentChoice {
  id: string;
  name_ru: string;
  name_en: string;
}

const AGENT_ID = /^[a-z0-9][a-z0-9_-]{0,63}$/;

/** A stored choice, or null when there is none or it cannot be read as one. */
export function parseAgentChoice(stored: string | null): AgentChoice | null {
  if (!stored) return null;
  if (AGENT_ID.test(stored)) return { id: stored, name_ru: "", name_en: "" };
  try {
    const value = JSON.parse(stored) as Partial<AgentChoice> | null;
    if (!value || typeof value.id !== "string" || !AGENT_ID.test(value.id)) return null;
    const name = (text: unknown) => (typeof text === "string" ? text.slice(0, 80) : "");
    return { id: value.id, name_ru: name(value.name_ru), name_en: name(value.name_en) };
  } catch {
    return null;
  }
}

/** The current choice; null means the service picks. */
export const agentChoice = signal<AgentChoice | null>(parseAgentChoice(readStorage(AGENT_KEY)));

/** Chooses an agent for the next tasks, or goes back to automatic with null. */
export function chooseAgent(choice: AgentChoice | null): void {
  agentChoice.value = choice;
  if (choice) writeStorage(AGENT_KEY, JSON.stringify(choice));
  else removeStorage(AGENT_KEY);
}

/** The chosen agent's name in the interface's language (the other language, then the id, when missing). */
export function agentName(choice: AgentChoice, language: string): string {
  return (language === "en" ? choice.name_en || choice.name_ru : choice.name_ru || choice.name_en) || choice.id;
}
