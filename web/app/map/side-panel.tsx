import { useLayoutEffect, useRef, useState } from "preact/hooks";
import type { ComponentType } from "preact";
import type { ActivityEvent, ArchitectureSnapshot } from "@quorix/protocol";
import { Ban, CircleCheck, CircleQuestionMark, CircleX, Dot, FileText, Flag, GitCommitHorizontal, Map as MapIcon, Pause, PenLine, Rocket, SquareCheck, Terminal, TriangleAlert, Wrench } from "lucide-preact";
import { t } from "../../lib/i18n/index.ts";
import { countsLine, dayMonth, feedSubline } from "./map-text.ts";
import { emptyHistoryKey, feedLook, withoutRepeatedEnds, type FeedMark } from "./feed-look.ts";

const INDICATOR = 44;

/** Each feed mark's icon. */
const MARK_ICONS: Record<FeedMark, ComponentType<{ size?: number }>> = {
  start: Rocket,
  check: CircleCheck,
  flag: Flag,
  cross: CircleX,
  stop: Ban,
  report: FileText,
  step: Wrench,
  "step-failed": TriangleAlert,
  question: CircleQuestionMark,
  decision: SquareCheck,
  patch: PenLine,
  plan: MapIcon,
  command: Terminal,
  pause: Pause,
  dot: Dot,
};

/** Where the scroll indicator sits: the scrolled share of the list over the rail's free length. */
export function indicatorTop(scrollTop: number, scrollHeight: number, visible: number): number {
  const range = scrollHeight - visible;
  const share = range > 0 ? Math.min(1, Math.max(0, scrollTop / range)) : 0;
  return share * Math.max(0, visible - INDICATOR);
}

function FeedRow(props: { event: ActivityEvent }) {
  const { event } = props;
  const look = feedLook(event);
  const Icon = MARK_ICONS[look.mark];
  return (
    <li class="map-row map-feed-row" data-kind={event.kind} data-tone={look.tone}>
      <span class={"map-row-icon map-tone-" + look.tone}><Icon size={14} /></span>
      <div class="map-row-text">
        <div class="map-row-main">{look.key ? t(look.key, look.values) : look.text}</div>
        <div class="map-row-sub">{feedSubline(event.title ?? "", event.created_at)}</div>
      </div>
    </li>
  );
}

export interface SidePanelProps {
  snapshot: ArchitectureSnapshot;
  projectName: string;
  feed: readonly ActivityEvent[];
}

/** The project's header, its live feed and its commits, with a thin scroll rail on the left. */
export function SidePanel(props: SidePanelProps) {
  const { snapshot, feed } = props;
  const listRef = useRef<HTMLDivElement>(null);
  const [offset, setOffset] = useState(0);
  const measure = () => {
    const list = listRef.current;
    if (list) setOffset(indicatorTop(list.scrollTop, list.scrollHeight, list.clientHeight));
  };
  useLayoutEffect(() => {
    measure();
    const list = listRef.current;
    if (!list || typeof ResizeObserver !== "function") return;
    const observer = new ResizeObserver(measure);
    observer.observe(list);
    return () => observer.disconnect();
  }, [feed, snapshot]);

  const commits = Array.isArray(snapshot.events) ? snapshot.events : [];
  const short = (snapshot.commit ?? "").slice(0, 7);
  return (
    <aside class="map-panel" aria-label={t("mapPanelLabel")}>
      <header class="map-panel-head">
        <div class="map-panel-name" title={props.projectName}>{props.projectName}</div>
        {(snapshot.branch || short) && (
          <div class="map-panel-branch">
            {snapshot.branch && `${t("treeBranchLabel")}: ${snapshot.branch}`}
            {snapshot.branch && short && " · "}
            {short}
          </div>
        )}
        <div class="map-panel-counts">
          {countsLine(snapshot, t)}
          {snapshot.stats?.truncated && " · " + t("treeTruncated")}
        </div>
      </header>
      <div class="map-panel-body">
        <div class="map-rail" aria-hidden="true">
          <div class="map-rail-thumb" style={{ transform: `translateY(${offset}px)` }} />
        </div>
        {/* Reachable by the keyboard, so a long feed can be scrolled without a pointer. */}
        <div class="map-list" ref={listRef} onScroll={measure} tabIndex={0}>
          {feed.length > 0 && (
            <>
              <div class="map-feed-head">
                <i class="map-live-dot" />
                {t("treeFeedLive")}
              </div>
              <ul class="map-rows">
                {withoutRepeatedEnds(feed).map((event) => (
                  <FeedRow key={event.id} event={event} />
                ))}
              </ul>
            </>
          )}
          {commits.length > 0 && (
            <ul class="map-rows">
              {commits.map((commit, index) => (
                <li class="map-row map-commit-row" key={commit.sha + "#" + index}>
                  <span class="map-row-icon map-tone-ok"><GitCommitHorizontal size={14} /></span>
                  <div class="map-row-text">
                    <div class="map-row-main">{commit.message}</div>
                    <div class="map-row-sub">
                      {commit.sha}
                      {commit.date && " · " + dayMonth(commit.date)}
                    </div>
                  </div>
                </li>
              ))}
            </ul>
          )}
          {commits.length === 0 && <div class="map-none">{t(emptyHistoryKey(snapshot))}</div>}
        </div>
      </div>
    </aside>
  );
}
