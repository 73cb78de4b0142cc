/**
 * What the connecting overlay shows, derived from the session and the projects' load. Pure, so
 * every combination is checked without a page.
 */
import type { ProjectsStatus } from "../projects/index.ts";
import type { SessionState } from "../session/session-check.ts";

export type OverlayPhase = "connecting" | "projects" | "almost" | "error";

export interface OverlayInputs {
  session: SessionState;
  projects: ProjectsStatus;
  timedOut: boolean;
}

export interface OverlayModel {
  errorShown: boolean;
  ready: boolean;
  progress: number;
  phase: OverlayPhase;
}

/**
 * A failed check or load is not shown at once: the overlay tries again by itself and shows its
 * error only when nothing is ready after its whole patience, and lifts as soon as all is ready,
 * even after the error was shown, so a short outage at start-up passes without a click.
 */
export function overlayModel({ session, projects, timedOut }: OverlayInputs): OverlayModel {
  const ready = session === "invalid" || (session === "valid" && projects === "done");
  const errorShown = timedOut && !ready;
  let progress = 15;
  if (session === "invalid") progress = 95;
  else if (session !== "checking") progress = projects === "loading" ? 55 : projects === "done" ? 92 : 15;
  let phase: OverlayPhase = "almost";
  if (errorShown) phase = "error";
  else if (session === "checking" || session === "error") phase = "connecting";
  else if (projects === "loading" || (session === "valid" && projects === "error")) phase = "projects";
  return { errorShown, ready, progress, phase };
}

/** The bar's width: full while fading out, except that an error keeps its own progress. */
export function barWidth(model: OverlayModel, closing: boolean): number {
  return closing && model.phase !== "error" ? 100 : model.progress;
}

/** How long the overlay waits for readiness before it shows the error phase. */
export const OVERLAY_TIMEOUT_MS = 10_000;
/** The first automatic retry after a failed check or load; each further one waits twice as long. */
export const OVERLAY_RETRY_BASE_MS = 500;
/** The longest wait between two automatic retries. */
export const OVERLAY_RETRY_MAX_MS = 4000;

/** Whether the last check or load failed, so the overlay should try again. */
export function needsRetry(session: SessionState, projects: ProjectsStatus): boolean {
  return session === "error" || (session === "valid" && projects === "error");
}
/** The fade-out before the overlay is removed. */
export const OVERLAY_FADE_MS = 300;
