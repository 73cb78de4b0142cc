import { beforeEach, describe, expect, it } from "vitest";
import { readStorage, removeStorage, writeStorage } from "../../../../lib/storage/storage.ts";
import { MODEL_LEVEL_KEY, RECENT_MODELS_KEY } from "../../../../lib/storage/keys.ts";
import { chooseModel, modelChoice, storedModelChoice, withRecent } from "./model-choice.ts";

const recent = () => JSON.parse(readStorage(RECENT_MODELS_KEY) ?? "null") as unknown;

beforeEach(() => {
  removeStorage(MODEL_LEVEL_KEY);
  removeStorage(RECENT_MODELS_KEY);
});

describe("recent models", () => {
  it.each([
    ["starts a list", [], "fast", ["fast"]],
    ["moves a chosen level to the front", ["a", "b", "fast", "c"], "fast", ["fast", "a", "b", "c"]],
    ["drops the oldest on a sixth distinct choice", ["e", "d", "c", "b", "a"], "f", ["f", "e", "d", "c", "b"]],
    ["drops entries that are not texts", [1, null, "a", { id: "b" }], "c", ["c", "a"]],
  ])("%s", (_, before, value, after) => {
    expect(withRecent(before, value)).toEqual(after);
  });
});

describe("chooseModel", () => {
  it("stores a level and records it as recent", () => {
    writeStorage(RECENT_MODELS_KEY, JSON.stringify(["deep", "fast"]));
    chooseModel("fast");
    expect([readStorage(MODEL_LEVEL_KEY), recent(), modelChoice.value]).toEqual(["fast", ["fast", "deep"], "fast"]);
  });

  it.each([[""], ["auto"]])("stores automatic (%j) as \"auto\" and leaves the recent list alone", (value) => {
    writeStorage(RECENT_MODELS_KEY, JSON.stringify(["deep"]));
    chooseModel("max");
    chooseModel(value);
    expect([readStorage(MODEL_LEVEL_KEY), recent(), modelChoice.value, storedModelChoice()]).toEqual(["auto", ["max", "deep"], "", ""]);
  });

  it("survives an unreadable recent list", () => {
    writeStorage(RECENT_MODELS_KEY, "{not json");
    chooseModel("deep");
    expect(recent()).toEqual(["deep"]);
  });
});
