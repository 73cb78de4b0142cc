/**
 * What the connecting overlay shows, derived from the session and the projects' load. Pure, so
 * every combination is checked without a page.
 */
import type { ProjectsStatus } from "../projects/index.ts";
import type { SessionState } from "./workspace-state.ts";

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

export function overlayModel({ session, projects, timedOut }: OverlayInputs): OverlayModel {
  const errorShown = timedOut || session === "error" || (session === "valid" && projects === "error");
  const ready = session === "invalid" || (session === "valid" && projects === "done");
  let progress = 15;
  if (session === "invalid") progress = 95;
  else if (session !== "checking") progress = projects === "loading" ? 55 : projects === "done" ? 92 : 15;
  let phase: OverlayPhase = "almost";
  if (errorShown) phase = "error";
  else if (session === "checking") phase = "connecting";
  else if (projects === "loading") phase = "projects";
  return { errorShown, ready, progress, phase };
}

/** The bar's width: full while fading out, except that an error keeps its own progress. */
export function barWidth(model: OverlayModel, closing: boolean): number {
  return closing && model.phase !== "error" ? 100 : model.progress;
}

/** How long the overlay waits for readiness before it shows the error phase. */
export const OVERLAY_TIMEOUT_MS = 10_000;
/** The fade-out before the overlay is removed. */
export const OVERLAY_FADE_MS = 300;
