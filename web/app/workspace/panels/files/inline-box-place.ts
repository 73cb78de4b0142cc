/**
 * Where the inline AI edit box opens: just above the selection's start, kept inside the editor
 * area so that a selection at the right edge or on the first line still shows the whole box.
 */

export interface Point {
  left: number;
  top: number;
}

export interface AreaRect extends Point {
  width: number;
}

/** Widest the box gets. */
export const INLINE_BOX_MAX_WIDTH = 380;

/**
 * The box's position inside the area for a selection starting at the screen point `start`: its
 * left edge under the selection but at least 8 px in and no further right than 360 px from the
 * area's right edge; its top 56 px above the selection's line but never above 6 px. The box is
 * up to 380 px wide, so 360 px from the edge alone would push its last 20 px out of the area:
 * it is also kept 8 px clear of the right edge where the area is wide enough.
 */
export function inlineBoxPosition(start: Point, area: AreaRect): Point {
  const left = Math.max(8, Math.min(start.left - area.left, Math.max(8, area.width - 360)));
  return {
    left: Math.max(8, Math.min(left, area.width - inlineBoxWidth(area.width) - 8)),
    top: Math.max(6, start.top - area.top - 56),
  };
}

/** The box's width in an area `areaWidth` pixels wide. */
export function inlineBoxWidth(areaWidth: number): number {
  return Math.min(INLINE_BOX_MAX_WIDTH, areaWidth - 16);
}
