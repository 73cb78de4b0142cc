import { afterAll, describe, expect, it } from "vitest";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { readOperatorSettings } from "./operator-settings.ts";

const folder = mkdtempSync(join(tmpdir(), "quorix-operator-"));
afterAll(() => rmSync(folder, { recursive: true, force: true }));

function settingsFile(text: string): string {
  const file = join(folder, `operator-${Math.random().toString(36).slice(2)}.json`);
  writeFileSync(file, text);
  return file;
}

describe("operator settings", () => {
  it("are absent without a file, so the pages show the marked example", () => {
    expect(readOperatorSettings(undefined)).toBeNull();
    expect(readOperatorSettings("")).toBeNull();
  });

  it("take the deployer's fields as they stand", () => {
    const file = settingsFile(JSON.stringify({ nameRu: "ООО «Ромашка»", inn: "7700000000" }));
    expect(readOperatorSettings(file)).toEqual({ nameRu: "ООО «Ромашка»", inn: "7700000000" });
  });

  it.each([
    ["an unknown field", JSON.stringify({ nameRu: "x", bankCode: "1" }), 'unknown field "bankCode"'],
    ["a number", JSON.stringify({ inn: 7700000000 }), '"inn" must be text'],
    ["a list", "[]", "not a JSON object"],
    ["broken JSON", "{", "QUORIX_OPERATOR_FILE"],
  ])("stop the build on %s", (_name, text, message) => {
    expect(() => readOperatorSettings(settingsFile(text))).toThrow(message);
  });
});
