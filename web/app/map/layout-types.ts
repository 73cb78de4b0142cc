import type { ArchStatus } from "@quorix/protocol";

export type MapMode = "arch" | "history";

/** The drawing space every layout is computed in. */
export const VIEW_WIDTH = 940;
export const VIEW_HEIGHT = 760;

export interface MapBranch {
  /** SVG path data of the branch's curve. */
  d: string;
  label: string;
  labelX: number;
  labelY: number;
  /** Degrees, within −42 … 42 so the label stays readable. */
  labelAngle: number;
  /** Milliseconds after the growth starts. */
  delay: number;
  /** The folder this branch stands for. */
  path: string;
  name: string;
  files: number;
  status?: ArchStatus;
}

export interface MapLeaf {
  x: number;
  y: number;
  /** Degrees; the leaf shape points up and is turned by this + 90. */
  angle: number;
  length: number;
  width: number;
  status: ArchStatus;
  delay: number;
  path: string;
  name: string;
  size: number;
  /** History mode only: the commit's message, its second line, and the side it grows on. */
  label?: string;
  sub?: string;
  side?: 1 | -1;
}

export interface MapLayout {
  mode: MapMode;
  /** Arch: the trunk's closed outline. History: the stem's polyline. */
  trunk: string;
  /** Arch only: the root folder's name written up the trunk. */
  core: { text: string; x: number; y: number } | null;
  branches: MapBranch[];
  leaves: MapLeaf[];
}
