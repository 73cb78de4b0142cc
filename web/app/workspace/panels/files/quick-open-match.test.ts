import { describe, expect, it } from "vitest";
import { QUICK_OPEN_ROWS, quickOpenMatches } from "./quick-open-match.ts";

const PATHS = [
  "api/latest-endpoint-part3.py",
  "src/main.py",
  "tests/test_health.py",
  "docs/testing-guide.md",
  "src/components/Button.tsx",
  "README.md",
];

describe("quickOpenMatches", () => {
  it.each([
    ["test", ["tests/test_health.py", "docs/testing-guide.md", "api/latest-endpoint-part3.py"]],
    ["main", ["src/main.py"]],
    ["mnpy", ["src/main.py"]],
    ["button", ["src/components/Button.tsx"]],
    ["health", ["tests/test_health.py"]],
    ["zzz", []],
  ])("%s", (query, expected) => {
    expect(quickOpenMatches(PATHS, query)).toEqual(expected);
  });

  it("offers the first files in list order with nothing typed, and never more than a screenful", () => {
    const many = Array.from({ length: 500 }, (_, i) => `f${i}.ts`);
    expect(quickOpenMatches(many, "  ")).toEqual(many.slice(0, QUICK_OPEN_ROWS));
    expect(quickOpenMatches(many, "f")).toHaveLength(QUICK_OPEN_ROWS);
  });
});
