import type { ArchitectureSnapshot, ArchNode } from "@quorix/protocol";

export function file(path: string, size = 100, status?: ArchNode["status"]): ArchNode {
  const node: ArchNode = { name: path.split("/").pop()!, path, type: "file", size, children: [] };
  if (status) node.status = status;
  return node;
}

export function dir(path: string, children: ArchNode[] = []): ArchNode {
  return { name: path.split("/").pop()!, path, type: "dir", size: 0, children };
}

export function snapshotOf(tree: Partial<ArchNode>, extra: Partial<ArchitectureSnapshot> = {}): ArchitectureSnapshot {
  return {
    project: "Demo",
    branch: "main",
    commit: "0123456789abcdef",
    tree: { name: "Demo", path: "", type: "dir", size: 0, children: [], ...tree },
    events: [],
    stats: { files: 0, dirs: 0, truncated: false },
    ...extra,
  };
}
