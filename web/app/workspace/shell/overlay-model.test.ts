import { describe, expect, it } from "vitest";
import { barWidth, overlayModel, type OverlayModel } from "./overlay-model.ts";
import type { SessionState } from "../session/session-check.ts";
import type { ProjectsStatus } from "../projects/index.ts";

describe("overlayModel", () => {
  const cases: [SessionState, ProjectsStatus, boolean, OverlayModel][] = [
    // Start: the session is being checked while the projects may already load.
    ["checking", "idle", false, { errorShown: false, ready: false, progress: 15, phase: "connecting" }],
    ["checking", "loading", false, { errorShown: false, ready: false, progress: 15, phase: "connecting" }],
    // No session: nothing else to wait for; the sign-in panel takes over.
    ["invalid", "idle", false, { errorShown: false, ready: true, progress: 95, phase: "almost" }],
    ["valid", "loading", false, { errorShown: false, ready: false, progress: 55, phase: "projects" }],
    ["valid", "done", false, { errorShown: false, ready: true, progress: 92, phase: "almost" }],
    ["valid", "idle", false, { errorShown: false, ready: false, progress: 15, phase: "almost" }],
    // A failure within the patience is retried, not shown.
    ["valid", "error", false, { errorShown: false, ready: false, progress: 15, phase: "projects" }],
    ["error", "done", false, { errorShown: false, ready: false, progress: 92, phase: "connecting" }],
    ["error", "done", true, { errorShown: true, ready: false, progress: 92, phase: "error" }],
    ["checking", "loading", true, { errorShown: true, ready: false, progress: 15, phase: "error" }],
    // All ready after the time-out (a retry got through): the error lifts.
    ["valid", "done", true, { errorShown: false, ready: true, progress: 92, phase: "almost" }],
  ];
  it.each(cases)("session %s, projects %s, timed out %s", (session, projects, timedOut, expected) => {
    expect(overlayModel({ session, projects, timedOut })).toEqual(expected);
  });

  it("fills the bar while fading out, except in the error phase", () => {
    const ready = overlayModel({ session: "valid", projects: "done", timedOut: false });
    const failed = overlayModel({ session: "error", projects: "loading", timedOut: true });
    expect([barWidth(ready, false), barWidth(ready, true)]).toEqual([92, 100]);
    expect(barWidth(failed, true)).toBe(55);
  });
});
