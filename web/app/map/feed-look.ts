/**
 * How one live-feed event reads on the map: its mark, the mark's tone and its line of text. The
 * text is the agents' markdown as plain words (the feed shows one line, never markup). A task's
 * end is marked by how it ended: only a task that did its work gets the success tone, so a
 * stopped or failed task never shows a green tick.
 */
import type { ActivityEvent } from "@quorix/protocol";
import { markdownToPlain } from "../../lib/plain-text.ts";
import { t, type DictKey } from "../../lib/i18n/index.ts";
import { formatCount } from "../../lib/format.ts";

export type FeedTone = "ok" | "err" | "warn" | "start" | "muted" | "plain";
export type FeedMark = "start" | "check" | "flag" | "cross" | "stop" | "report" | "step" | "step-failed" | "question" | "decision" | "patch" | "plan" | "command" | "pause" | "dot";

export interface FeedLook {
  mark: FeedMark;
  tone: FeedTone;
  /** A dictionary text to show instead of the service's line, when the event is better said in words. */
  key: DictKey | null;
  /** The values the dictionary text is filled with, when it has placeholders. */
  values?: Readonly<Record<string, string>>;
  text: string;
}

const BY_KIND: Readonly<Record<string, { mark: FeedMark; tone: FeedTone }>> = {
  task_started: { mark: "start", tone: "start" },
  task_completed: { mark: "flag", tone: "ok" },
  task_failed: { mark: "cross", tone: "err" },
  // A stop is the person's choice, not a failure: it is marked, but quietly.
  task_cancelled: { mark: "stop", tone: "muted" },
  task_report: { mark: "report", tone: "plain" },
  step_summary: { mark: "step", tone: "plain" },
  step_done: { mark: "step", tone: "plain" },
  step_failed: { mark: "step-failed", tone: "warn" },
  approval_requested: { mark: "question", tone: "warn" },
  approval_decided: { mark: "decision", tone: "plain" },
  patch_applied: { mark: "patch", tone: "plain" },
  plan_ready: { mark: "plan", tone: "plain" },
  command_executed: { mark: "command", tone: "plain" },
  task_paused_limit: { mark: "pause", tone: "warn" },
  task_resumed: { mark: "start", tone: "plain" },
};

/** The end a "task_done" line names: the service writes the status as the line's last word. */
function endStatus(text: string): string {
  return /:\s*([a-z_]+)\s*$/.exec(text)?.[1] ?? "";
}

const END_LOOKS: Readonly<Record<string, Omit<FeedLook, "text">>> = {
  done: { mark: "check", tone: "ok", key: "mapFeedEndDone" },
  failed: { mark: "cross", tone: "err", key: "mapFeedEndFailed" },
  cancelled: { mark: "stop", tone: "muted", key: "mapFeedEndCancelled" },
};

/** Kinds whose line carries nothing but the kind itself. */
const FIXED_WORDS: Readonly<Record<string, DictKey>> = {
  task_started: "mapFeedStarted",
  task_completed: "mapFeedEndDone",
  task_cancelled: "mapFeedEndCancelled",
  task_resumed: "mapFeedResumed",
  task_paused_limit: "mapFeedPaused",
};

/** The decision an "approval_decided" line names, in the same way. */
const DECISION_KEYS: Readonly<Record<string, DictKey>> = {
  approved: "mapFeedApproved",
  rejected: "mapFeedRejected",
};

export function feedLook(event: Pick<ActivityEvent, "kind" | "text" | "title">): FeedLook {
  const raw = (event.text || event.title || "").toString();
  const text = markdownToPlain(raw);
  if (event.kind === "task_done") {
    const end = END_LOOKS[endStatus(raw)];
    return end ? { ...end, text } : { mark: "dot", tone: "plain", key: null, text };
  }
  if (event.kind === "approval_decided") {
    const key = DECISION_KEYS[endStatus(raw)] ?? null;
    return { mark: "decision", tone: key === "mapFeedRejected" ? "warn" : "plain", key, text };
  }
  const look = Object.hasOwn(BY_KIND, event.kind) ? BY_KIND[event.kind]! : { mark: "dot" as const, tone: "plain" as const };
  // A plan's step count and a change's file names are the data of these lines; the words around
  // them are said in the page's language with the count's word agreeing with it.
  if (event.kind === "plan_ready") {
    const steps = Number(/(\d+)/.exec(raw)?.[1] ?? NaN);
    if (Number.isFinite(steps)) return { ...look, key: "mapFeedPlanReady", values: { n: formatCount(steps, t("mapStepsWord")) }, text };
  }
  if (event.kind === "patch_applied") {
    const files = /:\s*(.+)$/.exec(raw)?.[1];
    if (files) return { ...look, key: "mapFeedFiles", values: { files }, text };
  }
  // Lines that only name what happened are said in the page's language; the service writes them
  // in the account's, which need not be the one on screen.
  const key = Object.hasOwn(FIXED_WORDS, event.kind) ? FIXED_WORDS[event.kind]! : null;
  return { ...look, key, text };
}

/**
 * Why the history has nothing to draw, in words: a project folder that is no git repository has
 * no branch and no head commit; one that is a repository simply has no commits yet.
 */
export function emptyHistoryKey(snapshot: { branch?: string; commit?: string }): DictKey {
  return !snapshot.branch && !snapshot.commit ? "mapHistoryNoRepo" : "mapHistoryNoCommits";
}

const TOLD_ENDS = new Set(["task_completed", "task_failed", "task_cancelled"]);

/**
 * The feed without the general "task finished" lines whose end the line right below already
 * tells (the service writes both: "completed" or "stopped", then "finished" with the status), so
 * one end reads as one line. The feed is newest first.
 */
export function withoutRepeatedEnds<T extends Pick<ActivityEvent, "kind" | "title">>(feed: readonly T[]): T[] {
  return feed.filter((event, index) => {
    if (event.kind !== "task_done") return true;
    const below = feed[index + 1];
    return !(below && TOLD_ENDS.has(below.kind) && below.title === event.title);
  });
}
