import type { ArchNode, ArchStatus } from "@quorix/protocol";
import { hash32 } from "./hash.ts";

const STATUSES: ReadonlySet<string> = new Set(["done", "progress", "planned"]);

/** Path → status of every node (folders included) that carries a known status. */
export function collectStatuses(root: ArchNode | null | undefined): Map<string, ArchStatus> {
  const found = new Map<string, ArchStatus>();
  const stack: ArchNode[] = root ? [root] : [];
  while (stack.length > 0) {
    const node = stack.pop()!;
    if (typeof node.status === "string" && STATUSES.has(node.status)) found.set(node.path, node.status);
    if (Array.isArray(node.children)) for (const child of node.children) stack.push(child);
  }
  return found;
}

/**
 * A leaf's status: the server's word for that path when it gave one (`known`, the node's own
 * status: paths are unique in a tree, so this is what collecting all statuses would find), else a
 * stand-in drawn from the commit and the path, so a project without agent history still shows a
 * mix that stays put between visits.
 */
export function leafStatus(known: unknown, commit: string, path: string): ArchStatus {
  if (typeof known === "string" && STATUSES.has(known)) return known as ArchStatus;
  const r = (hash32(commit + "/" + path) % 1000) / 1000;
  if (r < 0.58) return "done";
  if (r < 0.83) return "progress";
  return "planned";
}
