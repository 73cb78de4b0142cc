/**
 * Path rules shared by the binding and the file writes. The agent speaks "/" separators and
 * the user may type or pick Windows paths, so everything is normalised before comparing.
 */

import { WORKSPACE_ROOT } from "../workspace-path.ts";

/** Backslashes become "/", surrounding blanks and trailing "/" go. */
export function normalizeAgentPath(path: string | null | undefined): string {
  return (path ?? "").trim().replace(/\\/g, "/").replace(/\/+$/, "");
}

/**
 * A local absolute folder: a drive path ("C:\x", "D:/x"), a network path ("\\server\x"), or a
 * POSIX path. Paths under "/workspace/" are the server's workspace, not folders on this machine.
 */
export function isAbsolutePath(path: string | null | undefined): boolean {
  const p = (path ?? "").trim();
  if (/^[A-Za-z]:[\\/]/.test(p)) return true;
  if (p.startsWith("\\\\")) return true;
  return p.startsWith("/") && !p.startsWith(WORKSPACE_ROOT + "/");
}

/** The part of a binding the relative-path rule needs. */
export interface BoundFolder {
  /** The project root the agent reported. */
  root: string;
  /** The folder that was asked for. */
  dir: string;
}

/** A path cut into its start ("" relative, "/", "//" network, "c:/" drive, "c:" drive-relative) and its steps. */
interface PathSteps {
  anchor: string;
  steps: string[];
}

function pathSteps(path: string): PathSteps {
  const text = path.trim().replace(/\\/g, "/");
  const start = /^(?:[A-Za-z]:)?\/*/.exec(text)![0];
  const drive = /^[A-Za-z]:/.test(start) ? start.slice(0, 2).toLowerCase() : "";
  const slashes = start.length - drive.length;
  const anchor = drive + (slashes === 0 ? "" : drive || slashes === 1 ? "/" : "//");
  return { anchor, steps: text.slice(start.length).split("/").filter((step) => step !== "" && step !== ".") };
}

/** Windows paths (drive or network) name the same file whatever the letters' case. */
function sameStep(a: string, b: string, anchor: string): boolean {
  return anchor === "/" ? a === b : a.toLowerCase() === b.toLowerCase();
}

/** The steps of `path` below `folder`, or null when it does not lie there. */
function stepsBelow(path: PathSteps, folder: string): string[] | null {
  const base = pathSteps(folder);
  if (base.anchor === "" || base.anchor !== path.anchor || base.steps.length > path.steps.length) return null;
  const inside = base.steps.every((step, i) => sameStep(step, path.steps[i]!, base.anchor));
  return inside ? path.steps.slice(base.steps.length) : null;
}

/**
 * The path the agent expects for writing `path` in the bound project folder: relative to it,
 * "/" separated, without "." steps; "" for the folder itself. Null when the path leaves the
 * folder: any ".." step, or an absolute path (or a drive-relative one) that lies elsewhere.
 * Links are not seen here; the agent resolves them and refuses those that lead out.
 *
 * The path may come from the server or the model, so it is only ever read against the folder,
 * never used to choose one.
 */
export function projectRelativePath(path: string, folder: BoundFolder): string | null {
  const parsed = pathSteps(path);
  let steps: string[] | null = parsed.steps;
  if (parsed.anchor !== "") steps = stepsBelow(parsed, folder.root) ?? stepsBelow(parsed, folder.dir);
  if (steps === null || steps.includes("..")) return null;
  return steps.join("/");
}
