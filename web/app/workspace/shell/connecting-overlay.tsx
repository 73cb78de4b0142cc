/**
 * The desktop's start-up overlay: a drawing of a growing tree, the progress of the session check
 * and the projects' load, and, when something fails or nothing is ready within 10 s, a retry and
 * a way to check the connection in the system browser. Once faded out it never returns while the
 * page lives.
 */
import { useEffect, useRef, useState } from "preact/hooks";
import { SERVICE_ORIGIN } from "../../../lib/api.ts";
import { openExternal } from "../../../lib/agent.ts";
import { t, type DictKey } from "../../../lib/i18n/index.ts";
import { backoffDelay } from "../../../lib/connection.ts";
import {
  OVERLAY_FADE_MS,
  OVERLAY_RETRY_BASE_MS,
  OVERLAY_RETRY_MAX_MS,
  OVERLAY_TIMEOUT_MS,
  barWidth,
  needsRetry,
  overlayModel,
  type OverlayPhase,
} from "./overlay-model.ts";
import type { WorkspaceController } from "./workspace-controller.ts";
import "./connecting-overlay.css";

const PHASE_TEXT: Readonly<Record<OverlayPhase, DictKey>> = {
  connecting: "splashConnecting",
  projects: "splashProjects",
  almost: "splashAlmost",
  error: "splashError",
};

/** Trunk and branches, drawn one after another. */
const TREE_PATHS = [
  "M60 112 L60 70",
  "M60 84 L34 64",
  "M60 84 L86 64",
  "M60 70 L60 40",
  "M60 58 L40 38",
  "M60 58 L80 38",
  "M34 64 L22 50",
  "M86 64 L98 50",
];
/** Nodes at the branch tips. */
const TREE_NODES: readonly (readonly [number, number])[] = [
  [60, 40],
  [40, 38],
  [80, 38],
  [22, 50],
  [98, 50],
  [34, 64],
  [86, 64],
  [60, 70],
];

function TreeDrawing() {
  const step = (1.3 - 0.15) / (TREE_PATHS.length - 1);
  const nodeStep = (1.6 - 0.7) / (TREE_NODES.length - 1);
  return (
    <svg class="splash-tree" viewBox="0 0 120 120" aria-hidden="true">
      {TREE_PATHS.map((d, i) => (
        <path key={d} d={d} pathLength={1} class="splash-branch" style={{ animationDelay: `${0.15 + i * step}s` }} />
      ))}
      {TREE_NODES.map(([cx, cy], i) => (
        <circle key={`${cx}-${cy}`} cx={cx} cy={cy} r={3.2} class="splash-node" style={{ animationDelay: `${0.7 + i * nodeStep}s` }} />
      ))}
    </svg>
  );
}

export function ConnectingOverlay(props: { controller: WorkspaceController }) {
  const { state, projects } = props.controller;
  const [closing, setClosing] = useState(false);
  const [gone, setGone] = useState(false);
  const [timedOut, setTimedOut] = useState(false);
  const [retries, setRetries] = useState(0);
  const session = state.session.value;
  const projectsStatus = projects.status.value;
  const model = overlayModel({ session, projects: projectsStatus, timedOut });

  // Ready: fade out, then go. Not ready: show the error after 10 s; the wait starts afresh only
  // when the person retries, not on each automatic retry, so a dead service is told in 10 s.
  useEffect(() => {
    if (gone || model.errorShown) return;
    if (model.ready) {
      setClosing(true);
      const timer = setTimeout(() => setGone(true), OVERLAY_FADE_MS);
      return () => clearTimeout(timer);
    }
    const timer = setTimeout(() => setTimedOut(true), OVERLAY_TIMEOUT_MS);
    return () => clearTimeout(timer);
  }, [gone, model.errorShown, model.ready, retries]);

  // A failed check or load is tried again by itself with a growing pause (0.5, 1, 2, 4, 4, … s),
  // before and after the error shows, so a short outage at start-up ends without a click.
  const autoRetries = useRef(0);
  const failed = !gone && needsRetry(session, projectsStatus);
  useEffect(() => {
    if (!failed) return;
    const delay = backoffDelay(autoRetries.current++, OVERLAY_RETRY_BASE_MS, OVERLAY_RETRY_MAX_MS);
    const timer = setTimeout(() => void props.controller.retry(), delay);
    return () => clearTimeout(timer);
  }, [failed, session, projectsStatus]);

  if (gone) return null;
  const retry = () => {
    setRetries((n) => n + 1);
    setClosing(false);
    setTimedOut(false);
    void props.controller.retry();
  };
  const error = model.phase === "error";
  return (
    <div
      class={"splash" + (closing ? " splash-closing" : "") + (error ? " splash-error" : "")}
      data-phase={model.phase}
      role="status"
      aria-live="polite"
    >
      <TreeDrawing />
      <div class="splash-title">QUORIX</div>
      <div class="splash-tagline">{t("wsSplashTagline")}</div>
      <div class="splash-bar" aria-hidden="true">
        <div class="splash-bar-fill" style={{ width: `${barWidth(model, closing)}%` }} />
      </div>
      <div class="splash-phase">{t(PHASE_TEXT[model.phase])}</div>
      {error && (
        <div class="splash-actions">
          <button type="button" class="splash-btn splash-btn-main" onClick={retry}>
            {t("splashRetry")}
          </button>
          <button type="button" class="splash-btn" onClick={() => void openExternal(SERVICE_ORIGIN)}>
            {t("splashCheckConn")}
          </button>
        </div>
      )}
    </div>
  );
}
