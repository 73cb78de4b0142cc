import { describe, expect, it, vi } from "vitest";
import { fireEvent, render } from "@testing-library/preact";
import { computeLayout } from "./layout.ts";
import { dir, file, snapshotOf } from "./layout.testing.ts";
import { MapArea } from "./map-area.tsx";
import { filePaths } from "./map-page.tsx";

// A root file, a file in a folder, and an empty folder, whose branch grows placeholder leaves
// ("empty/0", …) that stand for no file at all.
const snapshot = snapshotOf({ children: [dir("src", [file("src/app.ts")]), dir("empty"), file("README.md")] });

function drawn(mode: "arch" | "history") {
  const onOpen = vi.fn();
  const files = filePaths(snapshot.tree);
  const view = render(
    <MapArea layout={computeLayout(snapshot, mode)} animate={false} flashing={new Set()} stats="" svgRef={{ current: null }} tipKey="k" emptyNote="" canOpen={(path) => files.has(path)} onOpen={onOpen} />,
  );
  const hit = (path: string) => view.container.querySelector<SVGElement>(`.am-leaf[data-path="${path}"] .am-hit`);
  return { view, onOpen, hit };
}

describe("opening a file from the map", () => {
  it("opens the file of a clicked leaf, and tells so in its tooltip", () => {
    const { view, onOpen, hit } = drawn("arch");
    for (const path of ["README.md", "src/app.ts"]) {
      expect(hit(path)?.classList.contains("am-hit-open")).toBe(true);
      fireEvent.click(hit(path)!);
    }
    expect(onOpen.mock.calls).toEqual([["README.md"], ["src/app.ts"]]);
    fireEvent.pointerMove(hit("README.md")!, { clientX: 10, clientY: 10 });
    expect(view.container.querySelector(".map-tip-hint")?.textContent).toBeTruthy();
  });

  it("leaves a folder's placeholder leaves and the history's commits alone", () => {
    const arch = drawn("arch");
    const placeholders = [...arch.view.container.querySelectorAll(".am-leaf")].filter((leaf) => leaf.getAttribute("data-path")!.startsWith("empty/"));
    expect(placeholders.length).toBeGreaterThan(0);
    for (const leaf of placeholders) {
      const circle = leaf.querySelector(".am-hit")!;
      expect(circle.classList.contains("am-hit-open")).toBe(false);
      fireEvent.click(circle);
      fireEvent.pointerMove(circle, { clientX: 10, clientY: 10 });
      expect(arch.view.container.querySelector(".map-tip-hint")).toBeNull();
    }
    expect(arch.onOpen).not.toHaveBeenCalled();
    arch.view.unmount();

    const history = drawn("history");
    for (const leaf of history.view.container.querySelectorAll(".am-leaf")) fireEvent.click(leaf.firstElementChild!);
    expect(history.view.container.querySelector(".am-hit")).toBeNull();
    expect(history.onOpen).not.toHaveBeenCalled();
  });
});
