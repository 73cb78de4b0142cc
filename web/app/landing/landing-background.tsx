/**
 * The decorative layer behind the landing page, drawn only in the running page (never
 * prebuilt): moving particles in the dark look, three slow blurred shapes in the light look.
 * The particle loop stops while the page is hidden and when the system asks for reduced motion.
 */
import { useEffect, useRef } from "preact/hooks";
import { isDark } from "../../lib/theme.ts";
import { useMounted } from "../../components/use-mounted.ts";
import { useReducedMotion } from "../../components/use-reduced-motion.ts";
import { createParticles, drawParticles, stepParticles, type Particle } from "./particles.ts";

function ParticleCanvas() {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const element = canvas.current;
    const ctx = element?.getContext("2d");
    if (!element || !ctx) return;
    let particles: Particle[] = [];
    let width = 0;
    let height = 0;
    let frame = 0;
    const resize = () => {
      const ratio = Math.min(2, window.devicePixelRatio || 1);
      width = window.innerWidth;
      height = window.innerHeight;
      element.width = Math.round(width * ratio);
      element.height = Math.round(height * ratio);
      ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
      particles = createParticles(width, height);
    };
    const tick = () => {
      stepParticles(particles, width, height);
      drawParticles(ctx, particles, width, height);
      frame = requestAnimationFrame(tick);
    };
    const start = () => {
      if (frame === 0 && !document.hidden) frame = requestAnimationFrame(tick);
    };
    const stop = () => {
      cancelAnimationFrame(frame);
      frame = 0;
    };
    const onVisibility = () => (document.hidden ? stop() : start());
    resize();
    start();
    window.addEventListener("resize", resize);
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      stop();
      window.removeEventListener("resize", resize);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, []);
  return <canvas ref={canvas} class="landing-particles" aria-hidden="true" />;
}

export function LandingBackground() {
  const running = useMounted();
  const reduced = useReducedMotion();
  if (!running) return null;
  if (isDark.value) return reduced ? null : <ParticleCanvas />;
  return (
    <div class={"landing-shapes" + (reduced ? " still" : "")} aria-hidden="true">
      <i class="shape shape-a" />
      <i class="shape shape-b" />
      <i class="shape shape-c" />
    </div>
  );
}
