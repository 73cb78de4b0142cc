import { lstatSync, realpathSync, statSync } from "node:fs";
import path from "node:path";
import type { AppContext } from "../context.ts";
import { invalid, notFound } from "../http/errors.ts";
import { localProjectByDir, userServerProjects, type ProjectRow } from "../store/projects.ts";
import { WORKSPACE_PREFIX, workspaceToFs } from "./workspace-paths.ts";

/**
 * Where a user's files may be touched. The workspace root is shared by every account, so a path is
 * accepted only inside a folder of one of the user's own projects: the first segment of a
 * workspace path names the project folder, and the real path (links resolved) must stay in it.
 */

export interface ProjectFolder {
  project: ProjectRow;
  /** "/workspace/abc" for server projects, the local folder for local ones. */
  interfacePath: string;
  /** Real path of the folder on disk (links resolved). */
  fsPath: string;
  local: boolean;
}

export interface UserPath {
  folder: ProjectFolder;
  /** Path as the interface names it, relative to the workspace root ("abc/src/main.py"). */
  workspacePath: string;
  /** Path inside the project folder ("src/main.py"; "" for the folder itself). */
  relative: string;
  fsPath: string;
}

/** The user's server projects whose folder is one level under the workspace root. */
export function serverProjectFolders(ctx: AppContext, userId: string): ProjectFolder[] {
  const rows = userServerProjects(ctx, userId);
  const folders: ProjectFolder[] = [];
  for (const project of rows) {
    const segments = project.project_dir.slice(WORKSPACE_PREFIX.length).split("/").filter(Boolean);
    if (!project.project_dir.startsWith(`${WORKSPACE_PREFIX}/`) || segments.length !== 1) continue;
    const fsPath = realDir(workspaceToFs(ctx, project.project_dir));
    if (fsPath) folders.push({ project, interfacePath: project.project_dir, fsPath, local: false });
  }
  return folders;
}

/** Splits a relative path into segments, refusing NUL bytes, backslashes, "." and "..". */
export function pathSegments(field: string, raw: string): string[] {
  if (raw.includes("\0") || raw.includes("\\")) throw invalid(field, "must be a relative path with / separators");
  const segments = raw.split("/").filter((part) => part.length > 0);
  if (segments.some((part) => part === "." || part === "..")) throw invalid(field, "must not contain . or .. segments");
  return segments;
}

/**
 * Resolves a workspace path ("abc/src/x.py", also with a leading "/workspace/") to a place inside
 * one of the user's project folders. Unknown and foreign folders answer 404; a path that leaves
 * its folder, also through a link, answers 422.
 */
export function resolveUserPath(ctx: AppContext, userId: string, field: string, raw: string): UserPath {
  let text = raw.trim();
  if (text === WORKSPACE_PREFIX || text.startsWith(`${WORKSPACE_PREFIX}/`)) text = text.slice(WORKSPACE_PREFIX.length);
  const segments = pathSegments(field, text);
  if (segments.length === 0) throw invalid(field, "required");
  const folder = serverProjectFolders(ctx, userId).find((item) => item.interfacePath === `${WORKSPACE_PREFIX}/${segments[0]}`);
  if (!folder) throw notFound();
  const relative = segments.slice(1).join("/");
  const fsPath = path.join(folder.fsPath, ...segments.slice(1));
  if (!staysInside(folder.fsPath, fsPath)) throw invalid(field, "leads outside the project folder");
  return { folder, workspacePath: segments.join("/"), relative, fsPath };
}

/**
 * A project folder as the interface gives it: "/workspace/abc" (optionally a sub-folder) for the
 * user's server projects, or exactly the folder of one of the user's local projects.
 */
export function resolveProjectFolder(ctx: AppContext, userId: string, field: string, projectDir: string, options: { allowSubfolder?: boolean } = {}): { folder: ProjectFolder; fsPath: string; interfacePath: string } {
  const text = projectDir.trim();
  if (text.startsWith(`${WORKSPACE_PREFIX}/`)) {
    const target = resolveUserPath(ctx, userId, field, text);
    if (target.relative !== "" && !options.allowSubfolder) throw invalid(field, "must be a project folder");
    if (!realDir(target.fsPath)) throw notFound();
    return { folder: target.folder, fsPath: realpathSync(target.fsPath), interfacePath: `${WORKSPACE_PREFIX}/${target.workspacePath}` };
  }
  // A local folder is on the user's own computer, which is this machine only for a loopback
  // service; a public one would be reading its own disk at a remote user's word.
  if (ctx.options.allowPublic) throw notFound();
  const row = localProjectByDir(ctx, userId, text);
  if (!row) throw notFound();
  const fsPath = realDir(text);
  if (!fsPath) throw notFound("folder_missing");
  return { folder: { project: row, interfacePath: row.project_dir, fsPath, local: true }, fsPath, interfacePath: row.project_dir };
}

/** Real path of an existing folder, or null. */
export function realDir(fsPath: string | null): string | null {
  if (!fsPath) return null;
  try {
    const real = realpathSync(fsPath);
    return statSync(real).isDirectory() ? real : null;
  } catch {
    return null;
  }
}

/**
 * True when `target` (which may not exist yet) stays inside `root` after every link on the way is
 * resolved: the deepest existing ancestor is resolved and checked, and a link at the target itself
 * must point inside too.
 */
export function staysInside(root: string, target: string): boolean {
  const base = realpathSync(root);
  let probe = path.resolve(target);
  const rest: string[] = [];
  for (;;) {
    try {
      lstatSync(probe);
      break;
    } catch {
      const parent = path.dirname(probe);
      if (parent === probe) return false;
      rest.unshift(path.basename(probe));
      probe = parent;
    }
  }
  let real: string;
  try {
    real = realpathSync(probe);
  } catch {
    return false; // A dangling link: its end is unknown, so it is refused.
  }
  const full = path.join(real, ...rest);
  return full === base || full.startsWith(base + path.sep);
}

/** Some file systems fold case and trailing dots or blanks, so every spelling of ".git" counts. */
export function isGitSegment(segment: string): boolean {
  return segment.replace(/[. ]+$/, "").toLowerCase() === ".git" || segment.toLowerCase().startsWith(".git ") || /^git~\d+$/i.test(segment);
}

/** Longest file or folder name file systems take, and longest path the system opens, in bytes. */
export const MAX_NAME_BYTES = 255;
export const MAX_PATH_BYTES = 4095;

/**
 * The rule for every name the service writes into a project (editor and uploads alike): nothing
 * inside a repository's own folder, since git settings can run programs, and no name or path
 * longer than the file system takes, which would otherwise fail deep inside the write.
 */
export function checkWritableNames(field: string, segments: string[], fsPath: string): void {
  if (segments.some(isGitSegment)) throw invalid(field, "must not be inside .git");
  if (segments.some((segment) => Buffer.byteLength(segment) > MAX_NAME_BYTES)) {
    throw invalid(field, `names must be at most ${MAX_NAME_BYTES} bytes`);
  }
  if (Buffer.byteLength(fsPath) > MAX_PATH_BYTES) throw invalid(field, `must be at most ${MAX_PATH_BYTES} bytes`);
}
