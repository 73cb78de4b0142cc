/**
 * The model catalogue as the page keeps it: one answer reused for a minute, and one request
 * shared by every picker that asks while it is on its way, so two pickers never ask twice.
 */
import type { ModelCatalogue, ModelInfo, ModelLevel } from "@quorix/protocol";
import { api } from "./api.ts";

/** How long a fetched catalogue is reused. */
export const CATALOGUE_TTL_MS = 60_000;

export interface CatalogueCache {
  /** The cached catalogue when younger than a minute, else the request in flight or a new one. */
  get(): Promise<ModelCatalogue>;
  /** The last catalogue fetched, however old, or null. */
  peek(): ModelCatalogue | null;
}

const isText = (value: unknown): value is string => typeof value === "string";

function models(value: unknown): ModelInfo[] {
  if (!Array.isArray(value)) return [];
  return value.filter((m): m is ModelInfo => m !== null && typeof m === "object" && isText(m.id) && isText(m.name));
}

function levels(value: unknown): ModelLevel[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter((l): l is Partial<ModelLevel> & { id: string } => l !== null && typeof l === "object" && isText(l.id) && l.id !== "")
    .map((l) => ({
      id: l.id,
      name_ru: isText(l.name_ru) ? l.name_ru : "",
      name_en: isText(l.name_en) ? l.name_en : "",
      hint_ru: isText(l.hint_ru) ? l.hint_ru : "",
      hint_en: isText(l.hint_en) ? l.hint_en : "",
    }));
}

/** The service's answer with every list present and every entry readable; anything else is dropped. */
export function normaliseCatalogue(answer: unknown): ModelCatalogue {
  const record = answer !== null && typeof answer === "object" ? (answer as Record<string, unknown>) : {};
  return { defaults: models(record.defaults), available: models(record.available), levels: levels(record.levels) };
}

export function createCatalogueCache(
  fetchCatalogue: () => Promise<unknown>,
  now: () => number = Date.now,
): CatalogueCache {
  let cached: ModelCatalogue | null = null;
  let fetchedAt = 0;
  let inFlight: Promise<ModelCatalogue> | null = null;
  return {
    get() {
      if (cached && now() - fetchedAt < CATALOGUE_TTL_MS) return Promise.resolve(cached);
      inFlight ??= fetchCatalogue()
        .then((answer) => {
          cached = normaliseCatalogue(answer);
          fetchedAt = now();
          return cached;
        })
        .finally(() => {
          inFlight = null;
        });
      return inFlight;
    },
    peek: () => cached,
  };
}

/** The page's one catalogue cache. */
export const modelCatalogue = createCatalogueCache(() => api.get<unknown>("/llm/models"));
