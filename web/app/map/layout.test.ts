import { describe, expect, it } from "vitest";
import type { ArchitectureSnapshot } from "@quorix/protocol";
import snapshotJson from "./testdata/snapshot.json";
import expected from "./testdata/layout.expected.json";
import { archLayout, collectStatuses, computeLayout, growthDuration, hash32, historyLayout, leafStatus, mulberry32, type MapLayout } from "./layout.ts";
import { dir, file, snapshotOf } from "./layout.testing.ts";

const fixture = snapshotJson as unknown as ArchitectureSnapshot;
const one = (value: number) => value.toFixed(1);

describe("hash32 and the generator", () => {
  it.each([
    ["", 0x811c9dc5],
    ["a", 0xe40c292c],
    ["foobar", 0xbf9cf968],
    // One UTF-16 unit, not the two bytes UTF-8 would give.
    ["Ж", 0x13062729],
  ])("hash32(%j) is FNV-1a over UTF-16 units", (text, value) => {
    expect(hash32(text)).toBe(value);
  });

  it("draws the published Mulberry32 sequence", () => {
    const random = mulberry32(1);
    expect(random()).toBe(0.6270739405881613);
    expect(random()).toBe(0.002735721180215478);
  });
});

describe("leaf status", () => {
  it("keeps the server's status and gives every other path the same stand-in each time", () => {
    const statuses = collectStatuses(dir("", [dir("src", [file("src/a.ts", 1, "planned")]), file("b.ts", 1, "bogus" as never)]));
    expect([...statuses]).toEqual([["src/a.ts", "planned"]]);
    expect(leafStatus("planned", "c1", "src/a.ts")).toBe("planned");
    expect(leafStatus("bogus", "c1", "b.ts")).toBe(leafStatus(undefined, "c1", "b.ts"));
    // The stand-in depends on the commit too, so the same file may change colour between commits.
    const perCommit = new Set(["c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"].map((commit) => leafStatus(undefined, commit, "b.ts")));
    expect(perCommit.size).toBeGreaterThan(1);
  });

  it("spreads stand-ins roughly 58 / 25 / 17 over done, progress and planned", () => {
    const counts = { done: 0, progress: 0, planned: 0 };
    for (let i = 0; i < 4000; i++) counts[leafStatus(undefined, "abc", `src/file${i}.ts`)]++;
    expect(counts.done / 4000).toBeCloseTo(0.58, 1);
    expect(counts.progress / 4000).toBeCloseTo(0.25, 1);
    expect(counts.planned / 4000).toBeCloseTo(0.17, 1);
  });
});

describe("arch layout", () => {
  it("samples 20 folders down to the ones at 0, 2, 5, 7, 10, 12, 15 and 17", () => {
    const folders = Array.from({ length: 20 }, (_, i) => dir(`d${i}`, [file(`d${i}/f.ts`)]));
    const layout = archLayout(snapshotOf({ children: folders }));
    expect(layout.branches.map((branch) => branch.path)).toEqual(["d0", "d2", "d5", "d7", "d10", "d12", "d15", "d17"]);
    // Eight branches: delays step by 1500 / 8 from 550, rounded.
    expect(layout.branches.map((branch) => branch.delay)).toEqual([550, 738, 925, 1113, 1300, 1488, 1675, 1863]);
  });

  it.each([
    ["an empty folder grows 3 placeholder leaves", dir("empty"), ["empty/0", "empty/1", "empty/2"]],
    ["a folder with one file grows 2 leaves for it", dir("one", [file("one/only.ts")]), ["one/only.ts", "one/only.ts"]],
    ["files are sampled depth-first, at most 6", dir("deep", [dir("deep/a", [file("deep/a/1"), file("deep/a/2")]), ...["3", "4", "5", "6", "7"].map((n) => file("deep/" + n))]), ["deep/a/1", "deep/a/2", "deep/3", "deep/4", "deep/5", "deep/6"]],
  ])("%s", (_name, folder, paths) => {
    const layout = archLayout(snapshotOf({ children: [folder] }));
    expect(layout.leaves.map((leaf) => leaf.path)).toEqual(paths);
    // The leaves run from the middle of the branch to its end, one 70 ms apart.
    expect(layout.leaves.map((leaf) => leaf.delay)).toEqual(paths.map((_, q) => layout.branches[0]!.delay + 180 + 70 * q));
  });

  it("puts a lone folder halfway up and counts the files below it at any depth", () => {
    const layout = archLayout(snapshotOf({ children: [dir("src", [dir("src/a", [file("src/a/x"), file("src/a/y")]), file("src/z")])] }));
    expect(layout.branches[0]!.d).toMatch(/^M \d+\.\d 468\.4 Q /);
    expect(layout.branches[0]!.files).toBe(3);
  });

  it("gives the same tree for the same snapshot and another for another seed", () => {
    expect(archLayout(fixture)).toEqual(archLayout(structuredClone(fixture)));
    const reseeded = archLayout({ ...fixture, meta: { seed: "other", seed_title: "" } });
    expect(reseeded.trunk).not.toBe(archLayout(fixture).trunk);
  });

  it("draws a bare trunk for a tree without children or with broken ones", () => {
    for (const tree of [{}, { children: undefined as never }]) {
      const layout = archLayout(snapshotOf(tree));
      expect(layout.trunk).toMatch(/^M .* Z$/);
      expect(layout.branches).toEqual([]);
      expect(layout.leaves).toEqual([]);
      expect(growthDuration(layout)).toBe(900);
    }
  });
});

describe("history layout", () => {
  it("sets a single commit at height 398.2, 7 units right of the stem, in progress", () => {
    const layout = historyLayout(snapshotOf({}, { events: [{ sha: "abc1234", message: "First", date: "" }] }));
    const [leaf] = layout.leaves;
    expect(one(leaf!.y)).toBe("398.2");
    const stem = layout.trunk.slice(2).split(" L ").map((pair) => pair.split(" ").map(Number) as [number, number]);
    // The stem's points written to one decimal; the leaf stands 7 right of the line between them.
    const above = stem.findIndex(([, y]) => y <= 398.2);
    const [x0, y0] = stem[above - 1]!;
    const [x1, y1] = stem[above]!;
    expect(leaf!.x - (x0 + ((398.2 - y0) / (y1 - y0)) * (x1 - x0))).toBeCloseTo(7, 0);
    expect(leaf).toMatchObject({ status: "progress", side: 1, delay: 420, label: "First", sub: "abc1234", path: "abc1234" });
  });

  it("shows at most 12 commits, alternating sides, with long messages cut to 35 characters and an ellipsis", () => {
    const layout = historyLayout(fixture);
    expect(layout.leaves).toHaveLength(12);
    expect(layout.leaves.map((leaf) => leaf.side)).toEqual([1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1]);
    expect(layout.leaves[0]!.label).toBe(fixture.events[0]!.message.slice(0, 35) + "…");
    expect(layout.leaves[1]).toMatchObject({ label: "Tests for the cart", sub: "b2c3d4e", status: "done" });
    expect(historyLayout(snapshotOf({})).leaves).toEqual([]);
    expect(growthDuration(historyLayout(snapshotOf({})))).toBe(1100);
  });
});

/** The layout as the golden file writes it: path data as drawn, numbers to one decimal. */
function golden(layout: MapLayout) {
  const leaves = layout.leaves.map((leaf) => ({
    x: one(leaf.x), y: one(leaf.y), angle: one(leaf.angle), length: one(leaf.length), width: one(leaf.width),
    status: leaf.status, delay: leaf.delay, path: leaf.path,
    ...(layout.mode === "history" ? { label: leaf.label, sub: leaf.sub, side: leaf.side } : {}),
  }));
  if (layout.mode === "history") return { trunk: layout.trunk, leaves };
  const branches = layout.branches.map((branch) => ({
    d: branch.d, label: branch.label, labelX: one(branch.labelX), labelY: one(branch.labelY), labelAngle: one(branch.labelAngle), delay: branch.delay, path: branch.path,
  }));
  return { trunk: layout.trunk, branches, leaves };
}

describe("golden drawing of a fixed snapshot", () => {
  it.each(["arch", "history"] as const)("%s mode matches the checked-in numbers", (mode) => {
    expect(golden(computeLayout(fixture, mode))).toEqual(expected[mode]);
  });
});
