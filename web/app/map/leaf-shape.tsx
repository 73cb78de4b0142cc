import type { ArchStatus } from "@quorix/protocol";
import { num } from "./geometry.ts";
import { MAP_COLORS, leafColors } from "./colors.ts";

/** Outline of a leaf in its own frame: base at the origin, tip straight up. */
export function leafOutline(length: number, width: number): string {
  const w = 1.9 * width;
  const bulge = num(-0.42 * length);
  const tip = num(-length);
  return `M 0 0 Q ${num(w)} ${bulge} 0 ${tip} Q ${num(-w)} ${bulge} 0 0 Z`;
}

/** One leaf: planned ones as a faint outline, the others filled and glowing. */
export function LeafShape(props: { length: number; width: number; status: ArchStatus }) {
  const { length, width, status } = props;
  const outline = leafOutline(length, width);
  const ribEnd = num(-length + 3);
  if (status === "planned") {
    return (
      <g opacity="0.5">
        <path d={outline} fill="none" stroke={MAP_COLORS.planned} stroke-width="1.6" />
        <line x1="0" y1="-2" x2="0" y2={ribEnd} stroke={MAP_COLORS.planned} stroke-width="1" opacity="0.7" />
      </g>
    );
  }
  const colors = leafColors(status);
  return (
    <g>
      <path d={outline} fill={colors.fill} filter="url(#am-glow)" />
      <line x1="0" y1="-2" x2="0" y2={ribEnd} stroke={colors.rib} stroke-width="1" opacity="0.85" />
    </g>
  );
}
