/**
 * Path rules shared by the binding and the file writes. The agent speaks "/" separators and
 * the user may type or pick Windows paths, so everything is normalised before comparing.
 */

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
  return p.startsWith("/") && !p.startsWith("/workspace/");
}

/** The part of a binding the relative-path rule needs. */
export interface BoundFolder {
  /** The project root the agent reported. */
  root: string;
  /** The folder that was asked for. */
  dir: string;
}

function stripLeadingSlashes(path: string): string {
  return path.replace(/^\/+/, "");
}

/** True when `path` lies below `folder` (both normalised; leading "/" ignored alike). */
export function isInsideFolder(path: string, folder: string): boolean {
  const prefix = stripLeadingSlashes(normalizeAgentPath(folder));
  return prefix !== "" && stripLeadingSlashes(path.trim().replace(/\\/g, "/")).startsWith(prefix + "/");
}

/**
 * The path the agent expects for a write: relative to the bound root. A path inside the root
 * (or inside the folder asked for) loses that prefix; any other path is taken as relative.
 *
 * Leading "/" are dropped from the path and from both prefixes alike; otherwise a POSIX root
 * such as "/home/u/p" could never match and "/home/u/p/a.txt" would be written to
 * "<root>/home/u/p/a.txt".
 */
export function toAgentRelativePath(path: string, binding: BoundFolder | null): string {
  const rel = stripLeadingSlashes(path.trim().replace(/\\/g, "/"));
  if (!binding) return rel;
  for (const base of [binding.root, binding.dir]) {
    if (isInsideFolder(rel, base)) return rel.slice(stripLeadingSlashes(normalizeAgentPath(base)).length + 1);
  }
  return rel;
}

/** The folder holding an absolute file path, "/" separated; null for a relative path. */
export function parentFolder(path: string): string | null {
  if (!isAbsolutePath(path)) return null;
  const p = path.trim().replace(/\\/g, "/");
  return p.slice(0, Math.max(0, p.lastIndexOf("/")));
}
