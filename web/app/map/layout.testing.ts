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

/**
 * A large project for benchmarks: `files` files spread over 24 top folders, each three levels
 * deep, with a few root files and a status on every seventh file.
 */
export function bigSnapshot(files: number): ArchitectureSnapshot {
  const root = dir("");
  root.name = "Big";
  const tops = Array.from({ length: 24 }, (_, i) => dir(`pkg${i}`));
  root.children.push(...tops, ...["README.md", "package.json", "tsconfig.json"].map((name) => file(name)));
  const statuses = ["done", "progress", "planned"] as const;
  for (let n = 0; n < files; n++) {
    const top = tops[n % tops.length]!;
    const middle = `${top.path}/m${(n >> 5) % 12}`;
    let mid = top.children.find((child) => child.path === middle);
    if (!mid) top.children.push((mid = dir(middle)));
    const leafDir = `${middle}/l${(n >> 9) % 6}`;
    let low = mid.children.find((child) => child.path === leafDir);
    if (!low) mid.children.push((low = dir(leafDir)));
    low.children.push(file(`${leafDir}/f${n}.ts`, 100 + n, n % 7 === 0 ? statuses[n % 3] : undefined));
  }
  const events = Array.from({ length: 30 }, (_, i) => ({ sha: (0x1000000 + i).toString(16), message: `Commit ${i}`, date: "2026-03-01T10:00:00Z" }));
  return snapshotOf(root, { project: "Big", events, stats: { files, dirs: 0, truncated: false }, meta: { seed: "bench", seed_title: "Bench" } });
}
