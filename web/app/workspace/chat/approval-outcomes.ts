/**
 * How the task's approvals ended, read from its events. The service lists only pending
 * approvals, so once one is decided the events are the one lasting record of it: the request
 * ("approval_requested", with its reason) and the outcome ("approval_decided", with its time).
 * A reloaded or reopened chat draws its past approvals from here.
 */
import type { Approval, TaskEvent } from "@quorix/protocol";
import type { ChatMessage, DecidedRequest, PatchEntry } from "./types.ts";

type Data = Record<string, unknown>;

const dataOf = (event: { data?: unknown }): Data =>
  event.data !== null && typeof event.data === "object" && !Array.isArray(event.data) ? (event.data as Data) : {};
const text = (value: unknown): string => (typeof value === "string" ? value : "");

const DECISIONS = new Set<DecidedRequest["decision"]>(["approved", "rejected", "expired"]);

/** What an approval asks about, in the service's words (its reason, else the agent that asks). */
export function approvalReason(approval: Pick<Approval, "reason" | "agent">): string {
  return text(approval.reason).trim() || text(approval.agent).trim();
}

export interface ApprovalOutcome {
  decided: DecidedRequest;
  /** The request's reason as its event gave it; "" when the task's events do not hold it. */
  reason: string;
}

/** The outcome of every decided approval among `events`, by approval id. */
export function approvalOutcomes(events: readonly TaskEvent[]): Map<string, ApprovalOutcome> {
  const reasons = new Map<string, string>();
  const outcomes = new Map<string, ApprovalOutcome>();
  for (const event of events) {
    if (event.kind !== "approval_requested" && event.kind !== "approval_decided") continue;
    const data = dataOf(event);
    const id = text(data.approval_id);
    if (id === "") continue;
    if (event.kind === "approval_requested") {
      reasons.set(id, approvalReason({ reason: text(data.reason), agent: text(data.agent) }));
      continue;
    }
    const decision = data.decision as DecidedRequest["decision"];
    if (!DECISIONS.has(decision)) continue;
    outcomes.set(id, { decided: { decision, at: text(event.ts) }, reason: "" });
  }
  for (const [id, outcome] of outcomes) outcome.reason = reasons.get(id) ?? "";
  return outcomes;
}

/** The id of the approval an "approval_decided" event is about, or "" for any other event. */
export function decidedApprovalId(event: TaskEvent): string {
  return event.kind === "approval_decided" ? text(dataOf(event).approval_id) : "";
}

/** A decided approval as the chat shows it: what was asked, how it was decided and when, and its files. */
export function decidedApprovalMessage(reason: string, decided: DecidedRequest, patch?: readonly PatchEntry[]): ChatMessage {
  const message: ChatMessage = { role: "assistant", content: reason, decided };
  if (patch && patch.length > 0) message.patch = [...patch];
  return message;
}
