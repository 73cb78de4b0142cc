import { describe, expect, it } from "vitest";
import { render } from "@testing-library/preact";
import { computeLayout } from "./layout.ts";
import { bigSnapshot } from "./layout.testing.ts";
import { serializeDrawing } from "./serialize.ts";
import { TreeDrawing } from "./tree-drawing.tsx";

const snapshot = bigSnapshot(300);

function draw(mode: "arch" | "history", animate: boolean, flashing: string[] = []) {
  const layout = computeLayout(snapshot, mode);
  const view = render(<TreeDrawing layout={layout} animate={animate} flashing={new Set(flashing)} label="tree" />);
  return { layout, svg: view.container.querySelector("svg")! };
}

describe("tree drawing", () => {
  it("draws every branch and leaf with hit shapes, and rings only on flashing leaves", () => {
    const { layout, svg } = draw("arch", false, ["README.md"]);
    expect(svg.querySelectorAll(".am-branch")).toHaveLength(layout.branches.length);
    expect(svg.querySelectorAll(".am-leaf")).toHaveLength(layout.leaves.length);
    expect(svg.querySelectorAll(".am-leaf .am-hit")).toHaveLength(layout.leaves.length);
    const rings = [...svg.querySelectorAll(".am-ring")].map((ring) => ring.closest(".am-leaf")!.getAttribute("data-path"));
    expect(rings).toEqual(["README.md"]);
    // Nothing animates once the growth is over.
    expect(svg.innerHTML).not.toContain("animation");
  });

  it.each(["arch", "history"] as const)("%s: serialises the finished tree even mid-growth", (mode) => {
    const { svg } = draw(mode, true, ["README.md"]);
    expect(svg.innerHTML).toContain("am-draw");
    const text = serializeDrawing(svg);
    expect(text).toMatch(/^<svg[^>]* xmlns="http:\/\/www.w3.org\/2000\/svg"/);
    expect(text).toMatch(/^<svg[^>]* width="940"[^>]* height="760"|^<svg[^>]* height="760"[^>]* width="940"/);
    for (const gone of ["animation", "stroke-dasharray", "pathLength", "am-hit", "am-ring"]) expect(text).not.toContain(gone);
    // The live drawing is left as it was.
    expect(svg.innerHTML).toContain("am-draw");
    expect(svg.getAttribute("width")).toBeNull();
  });
});
