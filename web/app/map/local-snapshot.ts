/**
 * The map of a project on this computer, built in the desktop app from what the local agent
 * may read without asking: the project's file names and `git log`. The service cannot read a
 * folder on the person's computer, so this is the same snapshot the service builds for a server
 * project, made on this side: the same tree shape, cut the same way, and the same history.
 */
import type { ArchCommit, ArchNode, ArchitectureSnapshot } from "@quorix/protocol";

/** The tree keeps at most this many nodes, as the service's does (the drawing shows far fewer). */
export const MAX_TREE_NODES = 3000;
/** How many commits the history shows, as for a server project. */
export const MAX_COMMITS = 30;

/**
 * The command line for the history: one record per commit (full hash, refs, committer date and
 * subject) split by characters a subject cannot hold. It is read-only, so the agent runs it
 * without asking; the refs of the first record name the branch.
 */
export const GIT_LOG_COMMAND = `git log -n ${MAX_COMMITS} --no-color --format=%H%x1f%D%x1f%cI%x1f%s%x1e`;

export interface LocalHistory {
  branch: string;
  commit: string;
  events: ArchCommit[];
}

/** Reads `GIT_LOG_COMMAND`'s output; an empty output is a repository without commits. */
export function parseGitLog(stdout: string): LocalHistory {
  const records = stdout
    .split("\x1e")
    .map((record) => record.replace(/^\s+/, ""))
    .filter((record) => record.includes("\x1f"));
  let branch = "";
  const events = records.map((record, index) => {
    const [sha = "", refs = "", date = "", message = ""] = record.split("\x1f");
    if (index === 0) branch = /(?:^|, )HEAD -> ([^,]+)/.exec(refs)?.[1]?.trim() ?? "";
    return { sha: sha.trim().slice(0, 7), message: message.trim(), date: date.trim() };
  });
  return { branch, commit: records.length > 0 ? (records[0]!.split("\x1f")[0] ?? "").trim() : "", events };
}

/**
 * The snapshot of a folder from its file paths ("src/app.ts", with "/"). Folders come from the
 * paths; the tree keeps the shallowest entries first (folders before the files beside them), so a
 * cut tree keeps its upper levels whole, and counts what it left out. The agent's listing gives
 * no sizes, so every size is 0.
 */
export function snapshotFromFiles(projectName: string, files: readonly string[], listingCut: boolean, history: LocalHistory | null): ArchitectureSnapshot {
  const entries = new Map<string, "dir" | "file">();
  for (const raw of files) {
    const parts = raw.split("/").filter((part) => part !== "" && part !== ".");
    if (parts.length === 0 || parts.includes("..")) continue;
    for (let i = 1; i < parts.length; i++) entries.set(parts.slice(0, i).join("/"), "dir");
    entries.set(parts.join("/"), "file");
  }
  const depth = (path: string) => path.split("/").length;
  const ordered = [...entries].sort(([a, aType], [b, bType]) => depth(a) - depth(b) || (aType === bType ? 0 : aType === "dir" ? -1 : 1) || (a < b ? -1 : a > b ? 1 : 0));
  const root: ArchNode = { name: projectName, path: "", type: "dir", size: 0, children: [] };
  const dirs = new Map<string, ArchNode>([["", root]]);
  let fileCount = 0;
  let dirCount = 0;
  let kept = 0;
  for (const [path, type] of ordered) {
    if (type === "dir") dirCount++;
    else fileCount++;
    if (kept >= MAX_TREE_NODES) continue;
    const slash = path.lastIndexOf("/");
    const parent = dirs.get(slash < 0 ? "" : path.slice(0, slash));
    if (!parent) continue;
    const node: ArchNode = { name: path.slice(slash + 1), path, type, size: 0, children: [] };
    parent.children.push(node);
    if (type === "dir") dirs.set(path, node);
    kept++;
  }
  return {
    project: projectName,
    branch: history?.branch ?? "",
    commit: history?.commit ?? "",
    tree: root,
    events: history?.events ?? [],
    stats: { files: fileCount, dirs: dirCount, truncated: listingCut || kept < entries.size },
  };
}
