import { lstat } from "node:fs/promises";
import path from "node:path";
import type { AppContext } from "../context.ts";
import { projectTaskIds, type ProjectRow } from "../store/projects.ts";
import { isFinal } from "../store/tasks.ts";
import { walkFolderAsync } from "../folders/walk.ts";
import { parseJson } from "../util.ts";
import { readGitInfo } from "./git-info.ts";

export type LeafStatus = "done" | "progress" | "planned";

export interface ArchNode {
  name: string;
  path: string;
  type: "dir" | "file";
  status?: LeafStatus;
  size: number;
  children: ArchNode[];
}

export interface ArchitectureSnapshot {
  project: string;
  branch: string;
  commit: string;
  tree: ArchNode;
  events: { sha: string; message: string; date: string }[];
  stats: { files: number; dirs: number; truncated: boolean };
  meta?: { seed: string; seed_title: string };
}

/** The drawing shows at most 8 branches of 6 leaves; the tree carries more for the tooltips and counts. */
export const MAX_TREE_NODES = 3000;
/** Past this many entries the folder is not counted further either. */
export const MAX_SCANNED = 250_000;
/** How many of the latest patch events give the files their status. */
const PATCH_EVENTS = 500;

/**
 * Status of each file from what the agents did lately: written by a task that is still going is
 * "progress", written by a finished one "done", and proposed in a pending approval "planned".
 */
export function recentStatuses(ctx: AppContext, project: ProjectRow): Map<string, LeafStatus> {
  const statuses = new Map<string, LeafStatus>();
  const ids = projectTaskIds(ctx, project);
  if (ids.length === 0) return statuses;
  const list = JSON.stringify(ids);
  const approvals = ctx.db.prepare(`SELECT payload FROM approvals WHERE status = 'pending' AND task_id IN (SELECT value FROM json_each(?))`).all(list) as { payload: string }[];
  for (const approval of approvals) {
    for (const file of parseJson<{ files?: { path?: unknown }[] }>(approval.payload, {}).files ?? []) {
      if (typeof file.path === "string") statuses.set(normalize(file.path), "planned");
    }
  }
  const patches = ctx.db.prepare(`SELECT e.data AS data, t.status AS status FROM task_events e JOIN tasks t ON t.id = e.task_id
    WHERE e.kind = 'patch_applied' AND e.task_id IN (SELECT value FROM json_each(?)) ORDER BY e.id DESC LIMIT ?`).all(list, PATCH_EVENTS) as { data: string; status: string }[];
  // Newest first: the first word about a path wins.
  const seen = new Set<string>();
  for (const patch of patches) {
    for (const result of parseJson<{ results?: { path?: unknown; ok?: unknown }[] }>(patch.data, {}).results ?? []) {
      if (typeof result.path !== "string" || result.ok !== true) continue;
      const key = normalize(result.path);
      if (seen.has(key)) continue;
      seen.add(key);
      statuses.set(key, isFinal(patch.status) ? "done" : "progress");
    }
  }
  return statuses;
}

function normalize(relative: string): string {
  return relative.split("/").filter((part) => part && part !== ".").join("/");
}

function dirStatus(children: ArchNode[]): LeafStatus | undefined {
  if (children.some((child) => child.status === "progress")) return "progress";
  if (children.some((child) => child.status === "done")) return "done";
  if (children.some((child) => child.status === "planned")) return "planned";
  return undefined;
}

/** Builds the tree of a folder: breadth-first, so a cut tree keeps its upper levels whole. */
export async function buildTree(rootName: string, fsPath: string, statuses: Map<string, LeafStatus>): Promise<{ tree: ArchNode; stats: ArchitectureSnapshot["stats"] }> {
  // Sizes are read only for the nodes the tree keeps: one lstat per kept file, not per file.
  const { entries, truncated: scanCut } = await walkFolderAsync(fsPath, { maxEntries: MAX_SCANNED });
  const sizes = await Promise.all(entries.slice(0, MAX_TREE_NODES).map((entry) => (entry.type === "file" ? lstat(entry.fsPath).then((stat) => stat.size, () => null) : 0)));
  const root: ArchNode = { name: rootName, path: "", type: "dir", size: 0, children: [] };
  const dirs = new Map<string, ArchNode>([["", root]]);
  let files = 0;
  let folders = 0;
  let kept = 0;
  entries.forEach((entry, index) => {
    if (entry.type === "dir") folders++;
    else files++;
    // The tree keeps the first entries of the breadth-first listing, whose parents come first.
    if (index >= MAX_TREE_NODES) return;
    const size = sizes[index];
    const parent = dirs.get(path.posix.dirname(entry.path) === "." ? "" : path.posix.dirname(entry.path));
    if (size === null || size === undefined || !parent) return; // A file gone since the listing.
    const node: ArchNode = { name: entry.name, path: entry.path, type: entry.type, size, children: [] };
    const status = statuses.get(entry.path);
    if (status && entry.type === "file") node.status = status;
    parent.children.push(node);
    if (entry.type === "dir") dirs.set(entry.path, node);
    kept++;
  });
  // Files an approval proposes do not exist yet; they grow as planned leaves.
  for (const [file, status] of statuses) {
    if (status !== "planned" || kept >= MAX_TREE_NODES) continue;
    const parts = file.split("/");
    let parent = root;
    for (let i = 0; i < parts.length; i++) {
      const sub = parts.slice(0, i + 1).join("/");
      const last = i === parts.length - 1;
      let node = dirs.get(sub) ?? parent.children.find((child) => child.path === sub);
      if (!node) {
        node = { name: parts[i]!, path: sub, type: last ? "file" : "dir", size: 0, children: [] };
        if (last) node.status = "planned";
        parent.children.push(node);
        if (!last) dirs.set(sub, node);
        kept++;
      }
      parent = node;
    }
  }
  const settle = (node: ArchNode): void => {
    if (node.type !== "dir") return;
    node.children.forEach(settle);
    node.size = node.children.reduce((sum, child) => sum + child.size, 0);
    const status = dirStatus(node.children);
    if (status) node.status = status;
  };
  settle(root);
  return { tree: root, stats: { files, dirs: folders, truncated: scanCut || files + folders > Math.min(entries.length, MAX_TREE_NODES) } };
}

export async function buildSnapshot(ctx: AppContext, project: ProjectRow, fsPath: string): Promise<ArchitectureSnapshot> {
  const statuses = recentStatuses(ctx, project);
  const { tree, stats } = await buildTree(project.name, fsPath, statuses);
  const git = await readGitInfo(fsPath);
  const snapshot: ArchitectureSnapshot = { project: project.name, branch: git?.branch ?? "", commit: git?.commit ?? "", tree, events: git?.events ?? [], stats };
  const ids = projectTaskIds(ctx, project);
  if (ids.length > 0) {
    const first = ctx.db.prepare("SELECT id, title FROM tasks WHERE id IN (SELECT value FROM json_each(?)) ORDER BY created_at, rowid LIMIT 1").get(JSON.stringify(ids)) as { id: string; title: string } | undefined;
    if (first) snapshot.meta = { seed: first.id, seed_title: first.title };
  }
  return snapshot;
}
