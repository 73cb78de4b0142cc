/**
 * The particle field behind the landing page in the dark look: points drifting with a constant
 * velocity, wrapping around the screen, joined by faint lines when close. Pure state and
 * drawing on a 2D context, so the page only supplies the canvas and the frame loop.
 */

export interface Particle {
  x: number;
  y: number;
  vx: number;
  vy: number;
  r: number;
  pink: boolean;
}

export const LINK_DISTANCE = 150;
const WRAP_MARGIN = 20;
const SPEED = 0.6;
const PINK = "#ec4899";
const BLUE = "#3b82f6";

/** How many particles a screen gets: one per 22 000 px², at most 90. */
export function particleCount(width: number, height: number): number {
  return Math.min(90, Math.round((width * height) / 22000));
}

export function createParticles(width: number, height: number, random: () => number = Math.random): Particle[] {
  return Array.from({ length: particleCount(width, height) }, () => ({
    x: random() * width,
    y: random() * height,
    vx: random() - 0.5,
    vy: random() - 0.5,
    r: 1.6 + random() * 1.8,
    pink: random() < 0.25,
  }));
}

function wrap(value: number, size: number): number {
  if (value < -WRAP_MARGIN) return size + WRAP_MARGIN;
  if (value > size + WRAP_MARGIN) return -WRAP_MARGIN;
  return value;
}

/** Moves every particle one frame, wrapping 20 px beyond each edge. */
export function stepParticles(particles: Particle[], width: number, height: number): void {
  for (const p of particles) {
    p.x = wrap(p.x + SPEED * p.vx, width);
    p.y = wrap(p.y + SPEED * p.vy, height);
  }
}

export function drawParticles(ctx: CanvasRenderingContext2D, particles: readonly Particle[], width: number, height: number): void {
  ctx.clearRect(0, 0, width, height);
  ctx.lineWidth = 1;
  for (let i = 0; i < particles.length; i++) {
    const a = particles[i]!;
    for (let j = i + 1; j < particles.length; j++) {
      const b = particles[j]!;
      const distance = Math.hypot(a.x - b.x, a.y - b.y);
      if (distance >= LINK_DISTANCE) continue;
      const alpha = (1 - distance / LINK_DISTANCE) * 0.3;
      ctx.strokeStyle = a.pink || b.pink ? `rgba(236,72,153,${alpha})` : `rgba(59,130,246,${alpha})`;
      ctx.beginPath();
      ctx.moveTo(a.x, a.y);
      ctx.lineTo(b.x, b.y);
      ctx.stroke();
    }
  }
  for (const p of particles) {
    ctx.fillStyle = p.pink ? PINK : BLUE;
    ctx.beginPath();
    ctx.arc(p.x, p.y, p.r, 0, Math.PI * 2);
    ctx.fill();
  }
}
