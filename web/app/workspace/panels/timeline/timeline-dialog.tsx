/**
 * The timeline of one task: every event the service recorded, oldest first, with its kind, a
 * preview of its data, its time and the duration it reported. The shell opens it on the newest
 * chat; without one it says there is nothing yet.
 */
import { useEffect, useState } from "preact/hooks";
import { ChartColumn } from "lucide-preact";
import { api } from "../../../../lib/api.ts";
import { t } from "../../../../lib/i18n/index.ts";
import { DialogFrame } from "../../../../components/dialog-frame.tsx";
import type { PanelProps } from "../../shell/panel-props.ts";
import { EventIcon, eventTone } from "./event-icon.tsx";
import { dataPreview, eventTime, formatEventDuration } from "./timeline-format.ts";
import "./timeline.css";

export type TimelineDialogProps = Pick<PanelProps, "onClose" | "timelineTaskId">;

interface TimelineEvent {
  kind: string;
  data: unknown;
  ts: unknown;
}

/** The events of a task; a failure or an answer that is no list reads as none. */
async function taskEvents(taskId: string): Promise<TimelineEvent[]> {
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

export function TimelineDialog(props: TimelineDialogProps) {
  const taskId = props.timelineTaskId;
  const [events, setEvents] = useState<TimelineEvent[] | null>(null);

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
  else
    body = (
      <ol class="timeline-list">
        {events.map((event, index) => {
          const duration = formatEventDuration(event.data);
          return (
            <li key={index} class="timeline-row">
              <span class={"timeline-icon timeline-" + eventTone(event.kind)}>
                <EventIcon kind={event.kind} />
              </span>
              <div class="timeline-main">
                <span class="timeline-kind">{event.kind}</span>
                <span class="timeline-data">{dataPreview(event.data)}</span>
              </div>
              <div class="timeline-side">
                <span class="timeline-time">{eventTime(event.ts)}</span>
                {duration && <span class="timeline-duration">{duration}</span>}
              </div>
            </li>
          );
        })}
      </ol>
    );

  return (
    <DialogFrame
      wide
      onClose={props.onClose}
      label={t("timelineNav")}
      title={
        <>
          <ChartColumn size={18} aria-hidden />
          {t("timelineNav")}
        </>
      }
    >
      {body}
    </DialogFrame>
  );
}
