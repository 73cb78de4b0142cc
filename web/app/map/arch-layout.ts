import type { ArchitectureSnapshot, ArchNode } from "@quorix/protocol";
import { hash32, mulberry32 } from "./hash.ts";
import { lineXAt, pair, quadAngle, quadPoint, toDegrees, toRadians, type Point } from "./geometry.ts";
import { leafStatus } from "./leaf-status.ts";
import type { MapBranch, MapLayout, MapLeaf } from "./layout-types.ts";

const TRUNK_BASE_X = 432.4;
const TRUNK_BASE_Y = 714;
const TRUNK_RISE = 463.2;
const TRUNK_TOP_Y = TRUNK_BASE_Y - TRUNK_RISE;
const TRUNK_POINTS = 17;
const MAX_BRANCHES = 8;
const MAX_SAMPLES = 6;
const MAX_ROOT_FILES = 5;

interface Sample {
  name: string;
  path: string;
  size: number;
  status?: unknown;
}

function childrenOf(node: ArchNode | undefined): ArchNode[] {
  return Array.isArray(node?.children) ? node.children : [];
}

/** Every file below a folder, at any depth. */
function countFiles(folder: ArchNode): number {
  let count = 0;
  const stack = [...childrenOf(folder)];
  while (stack.length > 0) {
    const node = stack.pop()!;
    if (node.type === "file") count++;
    else stack.push(...childrenOf(node));
  }
  return count;
}

/** The first files of a folder, depth-first in child order. */
function sampleFiles(folder: ArchNode, limit: number): Sample[] {
  const found: Sample[] = [];
  const visit = (node: ArchNode): void => {
    for (const child of childrenOf(node)) {
      if (found.length >= limit) return;
      if (child.type === "file") found.push({ name: child.name, path: child.path, size: child.size, status: child.status });
      else visit(child);
    }
  };
  visit(folder);
  return found;
}

/**
 * At most eight folders spread evenly over the root's folders, so a wide project still shows its
 * first and its later folders rather than only the first eight.
 */
export function sampleFolders<T>(folders: readonly T[]): T[] {
  const step = folders.length > MAX_BRANCHES ? folders.length / MAX_BRANCHES : 1;
  const taken: T[] = [];
  for (let k = 0; taken.length < MAX_BRANCHES && Math.floor(k) < folders.length; k += step) taken.push(folders[Math.floor(k)]!);
  return taken;
}

function trunkOutline(centre: readonly Point[]): string {
  const n = centre.length;
  const left: Point[] = [];
  const right: Point[] = [];
  centre.forEach((point, i) => {
    const from = centre[Math.max(0, i - 1)]!;
    const to = centre[Math.min(n - 1, i + 1)]!;
    let dx = to.x - from.x;
    let dy = to.y - from.y;
    const length = Math.hypot(dx, dy) || 1;
    dx /= length;
    dy /= length;
    const half = (30 - (i / (n - 1)) * 17) / 2;
    left.push({ x: point.x - dy * half, y: point.y + dx * half });
    right.push({ x: point.x + dy * half, y: point.y - dx * half });
  });
  return "M " + [...left, ...right.reverse()].map(pair).join(" L ") + " Z";
}

/** Brings an angle in degrees into −180 … 180. */
function wrapDegrees(angle: number): number {
  let a = angle;
  while (a > 180) a -= 360;
  while (a < -180) a += 360;
  return a;
}

/** The architecture tree: a trunk, up to eight folder branches with their files, and the root's files on top. */
export function archLayout(snapshot: ArchitectureSnapshot): MapLayout {
  const seedText = snapshot.meta?.seed;
  const seed = typeof seedText === "string" && seedText !== "" ? hash32(seedText) : hash32(snapshot.commit + "|" + snapshot.project + "|arch");
  const random = mulberry32(seed);
  // Only the drawn files need a status, and each drawn file is a node that carries its own.
  const statusOf = (file: Sample) => leafStatus(file.status, snapshot.commit, file.path);

  const topX = TRUNK_BASE_X + (24 * random() - 12);
  const bow = 16 * random() - 8;
  const centre: Point[] = [];
  for (let i = 0; i < TRUNK_POINTS; i++) {
    const t = i / (TRUNK_POINTS - 1);
    centre.push({ x: TRUNK_BASE_X + (topX - TRUNK_BASE_X) * t + Math.sin(t * Math.PI) * bow, y: TRUNK_BASE_Y - TRUNK_RISE * t });
  }

  const rootChildren = childrenOf(snapshot.tree);
  const folders = sampleFolders(rootChildren.filter((child) => child.type === "dir"));
  const count = folders.length;
  const step = Math.min(280, Math.max(90, 1500 / Math.max(1, count)));
  const branches: MapBranch[] = [];
  const leaves: MapLeaf[] = [];

  folders.forEach((folder, j) => {
    const a = 640 - 343.2 * (count === 1 ? 0.5 : j / (count - 1));
    const o = lineXAt(centre, a);
    const side = j % 2 === 0 ? -1 : 1;
    const c = o + side * (150 + 140 * random());
    const h = a - (56 + 80 * random());
    const start = { x: o, y: a };
    const control = { x: (o + c) / 2 + 26 * side, y: a - 14 };
    const end = { x: c, y: h };
    const delay = Math.round(550 + j * step);
    const endAngle = wrapDegrees(toDegrees(quadAngle(start, control, end, 1)));
    branches.push({
      d: "M " + pair(start) + " Q " + pair(control) + " " + pair(end),
      label: folder.name.toUpperCase(),
      labelX: o + (c - o) * 0.6,
      labelY: a + (h - a) * 0.6 - 9,
      labelAngle: Math.min(42, Math.max(-42, endAngle)),
      delay,
      path: folder.path,
      name: folder.name,
      files: countFiles(folder),
      status: folder.status,
    });

    const samples = sampleFiles(folder, MAX_SAMPLES);
    const leafCount = Math.max(2, Math.min(MAX_SAMPLES, samples.length === 0 ? 3 : samples.length));
    for (let q = 0; q < leafCount; q++) {
      const t = 0.5 + (q / (leafCount - 1)) * 0.5;
      const point = quadPoint(start, control, end, t);
      const theta = quadAngle(start, control, end, t);
      const offset = 8 + 20 * random();
      const away = theta + (side > 0 ? Math.PI / 2 : -Math.PI / 2);
      const file = samples.length > 0 ? samples[q % samples.length]! : { name: folder.name, path: folder.path + "/" + q, size: 0 };
      leaves.push({
        x: point.x + Math.cos(away) * offset,
        y: point.y + Math.sin(away) * offset,
        angle: toDegrees(theta),
        length: 26 + 16 * random(),
        width: 5 + 3 * random(),
        status: statusOf(file),
        delay: delay + 180 + 70 * q,
        path: file.path,
        name: file.name,
        size: file.size,
      });
    }
  });

  const rootFiles = rootChildren.filter((child) => child.type === "file").slice(0, MAX_ROOT_FILES);
  rootFiles.forEach((file, u) => {
    const phi = -90 + (u - (rootFiles.length - 1) / 2) * 26 + (10 * random() - 5);
    const distance = 40 + 34 * random();
    leaves.push({
      x: topX + Math.cos(toRadians(phi)) * distance,
      y: TRUNK_TOP_Y + Math.sin(toRadians(phi)) * distance,
      angle: phi,
      length: 28 + 14 * random(),
      width: 5 + 3 * random(),
      status: statusOf(file),
      delay: Math.round(950 + 80 * u),
      path: file.path,
      name: file.name,
      size: file.size,
    });
  });

  return {
    mode: "arch",
    trunk: trunkOutline(centre),
    core: { text: snapshot.tree?.name ?? "", x: TRUNK_BASE_X, y: 618 },
    branches,
    leaves,
  };
}

