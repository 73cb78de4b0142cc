/**
 * The timeline of one task, told in phases: what the agents did in each step and how long it
 * took, the files each step wrote, refused or could not write, and the commands it ran, was
 * refused or skipped, with the notes that matter (the plan, approvals, retries). The shell opens
 * it on the newest chat; without one it says there is nothing yet.
 */
import { useEffect, useState } from "preact/hooks";
import { ChartGantt } from "lucide-preact";
import { api } from "../../../../lib/api.ts";
import { fill, t, type DictKey } from "../../../../lib/i18n/index.ts";
import { DialogFrame } from "../../../../components/dialog-frame.tsx";
import type { PanelProps } from "../../shell/panel-props.ts";
import { PhaseIcon, phaseTone } from "./phase-icon.tsx";
import { formatPhaseDuration, phaseTime } from "./timeline-format.ts";
import {
  timelinePhases,
  totalDurationMs,
  type CommandOutcome,
  type FileOutcome,
  type PhaseKind,
  type PhaseNote,
  type TaskEventLike,
  type TimelinePhase,
} from "./timeline-phases.ts";
import "./timeline.css";

export type TimelineDialogProps = Pick<PanelProps, "onClose" | "timelineTaskId">;

/** The events of a task; a failure or an answer that is no list reads as none. */
async function taskEvents(taskId: string): Promise<TaskEventLike[]> {
  try {
    const answer = await api.get<unknown>("/tasks/" + encodeURIComponent(taskId) + "/events");
    if (!Array.isArray(answer)) return [];
    return answer
      .filter((item): item is Record<string, unknown> => item !== null && typeof item === "object")
      .map((item) => ({ kind: typeof item.kind === "string" ? item.kind : "", data: item.data, ts: item.ts }));
  } catch {
    return [];
  }
}

const PHASE_TITLES: Readonly<Record<PhaseKind, DictKey>> = {
  start: "timelinePhaseStart",
  planning: "timelinePhasePlanning",
  thinking: "timelinePhaseThinking",
  editing: "timelinePhaseEditing",
  running: "timelinePhaseRunning",
  report: "timelinePhaseReport",
  paused: "timelinePhasePaused",
  resumed: "timelinePhaseResumed",
  message: "timelinePhaseMessage",
  done: "timelinePhaseDone",
  failed: "timelinePhaseFailed",
  cancelled: "timelinePhaseCancelled",
};

const FILE_WORDS: Readonly<Record<FileOutcome, { key: DictKey; tone: string }>> = {
  pending: { key: "timelineFilePending", tone: "plain" },
  written: { key: "timelineFileWritten", tone: "ok" },
  rejected: { key: "timelineFileRejected", tone: "warn" },
  failed: { key: "timelineFileFailed", tone: "err" },
  untouched: { key: "timelineFileUntouched", tone: "plain" },
};

function commandWord(outcome: CommandOutcome, exitCode: number | null): { text: string; tone: string } {
  if (outcome === "ok") return { text: t("timelineCmdOk"), tone: "ok" };
  if (outcome === "exit") return { text: exitCode === null ? t("timelineCmdNoExit") : fill(t("timelineCmdExit"), { n: exitCode }), tone: "err" };
  if (outcome === "refused") return { text: t("timelineCmdRefused"), tone: "warn" };
  if (outcome === "skipped") return { text: t("timelineCmdSkipped"), tone: "plain" };
  return { text: t("timelineCmdPending"), tone: "plain" };
}

/** The task engine's own agents by name; an agent it does not name is shown by its id. */
const AGENT_NAMES: Readonly<Record<string, DictKey>> = { planner: "timelineAgentPlanner", coder: "timelineAgentCoder", reviewer: "timelineAgentReviewer" };

function agentName(id: string): string {
  const key = Object.prototype.hasOwnProperty.call(AGENT_NAMES, id) ? AGENT_NAMES[id] : undefined;
  return key ? t(key) : id;
}

function noteText(note: PhaseNote): string {
  switch (note.kind) {
    case "agent": {
      const agent = agentName(note.agent);
      return note.tokens === null ? fill(t("timelineNoteAgent"), { agent }) : fill(t("timelineNoteAgentTokens"), { agent, n: note.tokens });
    }
    case "model":
      return fill(t("timelineNoteModel"), { name: note.name });
    case "plan":
      return fill(t("timelineNotePlan"), { what: note.steps.join(" → ") });
    case "approval-asked":
      return t("timelineNoteApprovalAsked");
    case "approved":
      return t("timelineNoteApproved");
    case "rejected":
      return t("timelineNoteRejected");
    case "retry":
      return t("timelineNoteRetry");
    case "text":
      return note.text;
  }
}

function phaseTitle(phase: TimelinePhase): string {
  const title = t(PHASE_TITLES[phase.kind]);
  return phase.step === null ? title : fill(t("timelineStep"), { n: phase.step }) + " · " + title;
}

function PhaseRow(props: { phase: TimelinePhase }) {
  const { phase } = props;
  const duration = formatPhaseDuration(phase.durationMs);
  return (
    <li class="timeline-row" data-phase={phase.kind}>
      <span class={"timeline-icon timeline-" + phaseTone(phase.kind)}>
        <PhaseIcon kind={phase.kind} />
      </span>
      <div class="timeline-main">
        <span class="timeline-title">{phaseTitle(phase)}</span>
        {phase.notes.map((note, index) => (
          <span key={index} class="timeline-note">
            {noteText(note)}
          </span>
        ))}
        {phase.files.length > 0 && (
          <ul class="timeline-items" aria-label={t("timelineFilesLabel")}>
            {phase.files.map((file) => {
              const word = FILE_WORDS[file.outcome];
              return (
                <li key={file.path} class="timeline-item">
                  <code class="timeline-path">{file.path}</code>
                  <span class={"timeline-outcome timeline-" + word.tone}>{t(word.key)}</span>
                </li>
              );
            })}
          </ul>
        )}
        {phase.commands.length > 0 && (
          <ul class="timeline-items" aria-label={t("timelineCommandsLabel")}>
            {phase.commands.map((command, index) => {
              const word = commandWord(command.outcome, command.exitCode);
              return (
                <li key={index} class="timeline-item">
                  <code class="timeline-path">{"$ " + command.cmd}</code>
                  <span class={"timeline-outcome timeline-" + word.tone}>{word.text}</span>
                </li>
              );
            })}
          </ul>
        )}
      </div>
      <div class="timeline-side">
        <span class="timeline-time">{phaseTime(phase.at)}</span>
        {duration && <span class="timeline-duration">{duration}</span>}
      </div>
    </li>
  );
}

export function TimelineDialog(props: TimelineDialogProps) {
  const taskId = props.timelineTaskId;
  const [events, setEvents] = useState<TaskEventLike[] | null>(null);

  useEffect(() => {
    setEvents(null);
    if (!taskId) return;
    // An answer for a task the dialog no longer shows is dropped.
    let current = true;
    void taskEvents(taskId).then((list) => current && setEvents(list));
    return () => {
      current = false;
    };
  }, [taskId]);

  let body;
  if (!taskId || (events !== null && events.length === 0)) body = <p class="ws-muted timeline-empty">{t("timelineEmpty")}</p>;
  else if (events === null)
    body = (
      <p class="timeline-empty" role="status" aria-label={t("toolsTimelineLoading")}>
        …
      </p>
    );
  else {
    const total = formatPhaseDuration(totalDurationMs(events));
    body = (
      <>
        {total && <p class="timeline-total">{fill(t("timelineTotal"), { what: total })}</p>}
        <ol class="timeline-list">
          {timelinePhases(events).map((phase, index) => (
            <PhaseRow key={index} phase={phase} />
          ))}
        </ol>
      </>
    );
  }

  return (
    <DialogFrame
      wide
      onClose={props.onClose}
      label={t("timelineNav")}
      title={
        <>
          <ChartGantt size={18} aria-hidden />
          {t("timelineNav")}
        </>
      }
    >
      {body}
    </DialogFrame>
  );
}
