/** Plane helpers of the map layout; heights fall upward, as in SVG. */

export interface Point {
  x: number;
  y: number;
}

/** Point of the quadratic curve P0 → P2 with control P1 at t ∈ [0, 1]. */
export function quadPoint(p0: Point, p1: Point, p2: Point, t: number): Point {
  const u = 1 - t;
  return {
    x: u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
    y: u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y,
  };
}

/** Direction of the quadratic curve at t, in radians (atan2 of its derivative). */
export function quadAngle(p0: Point, p1: Point, p2: Point, t: number): number {
  const u = 1 - t;
  const dx = 2 * u * (p1.x - p0.x) + 2 * t * (p2.x - p1.x);
  const dy = 2 * u * (p1.y - p0.y) + 2 * t * (p2.y - p1.y);
  return Math.atan2(dy, dx);
}

/**
 * The x of a centre line (listed from the base upward) at height y: linear between the first
 * point after the base that reaches y and the point before it; above the top, the top's x.
 */
export function lineXAt(line: readonly Point[], y: number): number {
  for (let i = 1; i < line.length; i++) {
    const hi = line[i]!;
    if (hi.y > y) continue;
    const lo = line[i - 1]!;
    const span = hi.y - lo.y || 1;
    return lo.x + ((y - lo.y) / span) * (hi.x - lo.x);
  }
  return line[line.length - 1]?.x ?? 0;
}

/** A number as path data writes it: one decimal. */
export function num(value: number): string {
  return value.toFixed(1);
}

/** "x y" with one decimal each. */
export function pair(point: Point): string {
  return num(point.x) + " " + num(point.y);
}

export const toRadians = (degrees: number): number => (degrees * Math.PI) / 180;
export const toDegrees = (radians: number): number => (radians * 180) / Math.PI;
