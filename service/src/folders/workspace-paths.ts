import { existsSync, mkdirSync } from "node:fs";
import path from "node:path";
import { projectDirTaken } from "../store/projects.ts";
import type { StoreContext } from "../store/store-context.ts";
import { slugify } from "../util.ts";

/** The one folder the interface calls "/workspace". */
export interface WorkspaceRoot {
  workspaceRoot: string;
}

/** How the interface names the service's workspace root. */
export const WORKSPACE_PREFIX = "/workspace";

/**
 * Maps an interface path under "/workspace/" to a real path inside the workspace root, or null
 * when it is not such a path or would leave the root (".." segments, NUL bytes, backslashes).
 */
export function workspaceToFs(ctx: WorkspaceRoot, interfacePath: string): string | null {
  if (interfacePath !== WORKSPACE_PREFIX && !interfacePath.startsWith(`${WORKSPACE_PREFIX}/`)) return null;
  return resolveInside(ctx.workspaceRoot, interfacePath.slice(WORKSPACE_PREFIX.length));
}

/** Joins a relative path under a root, refusing anything that would end up outside it. */
export function resolveInside(root: string, relative: string): string | null {
  if (relative.includes("\0") || relative.includes("\\")) return null;
  const parts = relative.split("/").filter((part) => part.length > 0);
  if (parts.some((part) => part === ".." || part === ".")) return null;
  const full = path.resolve(root, ...parts);
  const base = path.resolve(root);
  return full === base || full.startsWith(base + path.sep) ? full : null;
}

/** Creates a fresh project folder "/workspace/<slug>" (with "-2", "-3", ... when taken). */
export function allocateProjectDir(ctx: StoreContext & WorkspaceRoot, name: string): { interfacePath: string; fsPath: string } {
  const slug = slugify(name);
  for (let n = 1; ; n++) {
    const candidate = n === 1 ? slug : `${slug}-${n}`;
    const fsPath = path.join(ctx.workspaceRoot, candidate);
    const taken = existsSync(fsPath) || projectDirTaken(ctx, `${WORKSPACE_PREFIX}/${candidate}`);
    if (taken) continue;
    mkdirSync(fsPath, { recursive: true });
    return { interfacePath: `${WORKSPACE_PREFIX}/${candidate}`, fsPath };
  }
}

/** A local folder as the desktop gives it: POSIX absolute, a drive path or a network path. */
export function isLocalAbsolute(folder: string): boolean {
  const text = folder.trim();
  return /^[A-Za-z]:[\\/]/.test(text) || text.startsWith("\\\\") || (text.startsWith("/") && !text.startsWith(`${WORKSPACE_PREFIX}/`) && text !== WORKSPACE_PREFIX);
}
