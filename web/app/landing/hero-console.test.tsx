import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render } from "@testing-library/preact";
import { HeroConsole, START_METERS, stepMeters, TYPE_STEP_MS } from "./hero-console.tsx";
import { createParticles, particleCount, stepParticles } from "./particles.ts";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function prefersReducedMotion(reduce: boolean) {
  vi.stubGlobal("matchMedia", (query: string) => ({
    matches: reduce && query.includes("reduce"),
    addEventListener: () => {},
    removeEventListener: () => {},
  }));
}

describe("hero console", () => {
  it("types two characters per step, and shows everything at once under reduced motion", async () => {
    vi.useFakeTimers();
    prefersReducedMotion(false);
    const typing = render(<HeroConsole />);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(100);
    });
    const body = () => typing.container.querySelector(".console-body")!.textContent!.replace("▍", "");
    const before = body().length;
    expect(before).toBeGreaterThan(0);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(TYPE_STEP_MS * 3);
    });
    expect(body()).toBe("$ quorix launch --neural".slice(0, before + 6));
    typing.unmount();

    prefersReducedMotion(true);
    const still = render(<HeroConsole />);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(100);
    });
    expect(still.container.querySelector(".console-body")!.textContent).toContain("+ tests 38/38 passed");
  });

  it.each([
    ["the lowest draw", 0, [16, 34, 55, 8]],
    ["the highest draw", 0.9999, [30, 48, 69, 16]],
    ["the middle draw", 0.5, [23, 41, 62, 12]],
  ])("meters move by whole steps within their swing: %s", (_name, draw, values) => {
    expect(stepMeters(START_METERS, () => draw).map((m) => m.value)).toEqual(values);
  });

  it("keeps meters between 4 and 96", () => {
    const low = START_METERS.map((m) => ({ ...m, value: 5 }));
    const high = START_METERS.map((m) => ({ ...m, value: 95 }));
    expect(stepMeters(low, () => 0).map((m) => m.value)).toEqual([4, 4, 4, 4]);
    expect(stepMeters(high, () => 0.9999).map((m) => m.value)).toEqual([96, 96, 96, 96]);
  });
});

describe("background particles", () => {
  it.each([
    [1280, 800, 47],
    [390, 844, 15],
    [3840, 2160, 90],
    [0, 0, 0],
  ])("a %d × %d screen gets %d particles", (width, height, count) => {
    expect(particleCount(width, height)).toBe(count);
    expect(createParticles(width, height).length).toBe(count);
  });

  it("wraps particles 20 px beyond each edge", () => {
    const particles = [
      { x: 120.1, y: 50, vx: 0.5, vy: 0, r: 2, pink: false },
      { x: -19.9, y: 50, vx: -0.5, vy: 0, r: 2, pink: true },
      { x: 50, y: 10, vx: 0, vy: 0.5, r: 2, pink: false },
    ];
    stepParticles(particles, 100, 100);
    expect(particles.map((p) => [p.x, p.y])).toEqual([
      [-20, 50],
      [120, 50],
      [50, 10.3],
    ]);
  });
});
