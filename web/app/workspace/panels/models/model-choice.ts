/**
 * The chosen model level and the short list of recent choices, both kept in UI storage. The chat
 * reads `quorix_ai_level` when it sends a new task, so storing the choice is all it takes for
 * the next task to carry it.
 */
import { signal } from "@preact/signals";
import { readStorage, readStorageList, writeStorage } from "../../../../lib/storage/storage.ts";
import { MODEL_LEVEL_KEY, RECENT_MODELS_KEY } from "../../../../lib/storage/keys.ts";

export const RECENT_LIMIT = 5;

/** The stored choice as the picker shows it: "" means automatic. */
export function storedModelChoice(): string {
  const stored = readStorage(MODEL_LEVEL_KEY) ?? "";
  return stored === "auto" ? "" : stored;
}

/** The recent list after choosing `value`: it goes first, the older texts follow without it, five at most. */
export function withRecent(previous: readonly unknown[], value: string): string[] {
  const older = previous.filter((entry): entry is string => typeof entry === "string" && entry !== value);
  return [value, ...older].slice(0, RECENT_LIMIT);
}

/** The current choice; every picker on the page shows the same one. */
export const modelChoice = signal(storedModelChoice());

/**
 * Stores a choice ("" or "auto" for automatic, else a level id). Automatic is stored as "auto"
 * and is not a recent choice.
 */
export function chooseModel(value: string): void {
  const level = value === "auto" ? "" : value;
  writeStorage(MODEL_LEVEL_KEY, level === "" ? "auto" : level);
  if (level !== "") writeStorage(RECENT_MODELS_KEY, JSON.stringify(withRecent(readStorageList(RECENT_MODELS_KEY), level)));
  modelChoice.value = level;
}
