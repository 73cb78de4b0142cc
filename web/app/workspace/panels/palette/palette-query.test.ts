import { describe, expect, it } from "vitest";
import { matchingEntries, moveHighlight, paletteQuery } from "./palette-query.ts";

// The shell's entries as the palette sees them, with their Russian labels.
const ENTRIES = [
  { id: "new-project", label: "Новый проект" },
  { id: "terminal", label: "Терминал" },
  { id: "agents", label: "Агенты" },
  { id: "zen", label: "Режим фокуса" },
  { id: "help", label: "Справка" },
  { id: "stats", label: "Расходы токенов" },
];
const ids = (input: string) => matchingEntries(ENTRIES, input, (entry) => entry.label).map((entry) => entry.id);

describe("palette query", () => {
  it.each([
    ["", "", ENTRIES.map((entry) => entry.id)],
    ["/term", "term", ["terminal"]],
    ["TERM", "term", ["terminal"]],
    ["  /Help ", "help", ["help"]],
    ["//new", "/new", []],
    ["zz", "zz", []],
    ["терм", "терм", ["terminal"]],
    ["ТОКЕН", "токен", ["stats"]],
    ["e", "e", ["new-project", "terminal", "agents", "zen", "help"]],
  ])("%j reads as %j and shows %j in the shell's order", (input, query, shown) => {
    expect(paletteQuery(input)).toBe(query);
    expect(ids(input)).toEqual(shown);
  });
});

describe("palette highlight", () => {
  it.each([
    [0, -1, 6, 0],
    [0, 1, 6, 1],
    [5, 1, 6, 5],
    [5, -1, 6, 4],
    [0, 1, 1, 0],
    [0, 1, 0, 0],
  ] as const)("from row %i a step of %i over %i rows lands on %i", (from, step, rows, to) => {
    expect(moveHighlight(from, step, rows)).toBe(to);
  });
});
