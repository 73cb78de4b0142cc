import type { ModelInfo, ModelLevel } from "@quorix/protocol";

/** A model of the reference catalogue with its price in kopecks per 1000 tokens. */
export interface ModelSpec extends ModelInfo {
  priceMinorPer1k: number;
  /** Whether its tokens count as premium ("deep") tokens. */
  deep: boolean;
}

export const AUTO_MODEL: ModelSpec = { id: "quorix-auto", name: "Quorix Auto", priceMinorPer1k: 12, deep: false };

export const MODELS: ModelSpec[] = [
  { id: "quorix-coder-s", name: "Quorix Coder S", priceMinorPer1k: 5, deep: false },
  { id: "quorix-coder-m", name: "Quorix Coder M", priceMinorPer1k: 12, deep: false },
  { id: "quorix-reasoner-l", name: "Quorix Reasoner L", priceMinorPer1k: 40, deep: true },
  { id: "quorix-reasoner-xl", name: "Quorix Reasoner XL", priceMinorPer1k: 90, deep: true },
];

/** Depth levels, shallow to deep, each served by one model. */
export const LEVELS: (ModelLevel & { model: string })[] = [
  { id: "fast", name_ru: "Быстрый", name_en: "Fast", hint_ru: "Короткие ответы и простые правки", hint_en: "Short answers and simple edits", model: "quorix-coder-s" },
  { id: "balanced", name_ru: "Сбалансированный", name_en: "Balanced", hint_ru: "Обычная разработка: код, тесты, рефакторинг", hint_en: "Everyday work: code, tests, refactoring", model: "quorix-coder-m" },
  { id: "deep", name_ru: "Глубокий", name_en: "Deep", hint_ru: "Архитектура и сложные ошибки, с рассуждением", hint_en: "Architecture and hard bugs, with reasoning", model: "quorix-reasoner-l" },
  { id: "max", name_ru: "Максимальный", name_en: "Maximum", hint_ru: "Самые трудные задачи; расходует лимит быстрее", hint_en: "The hardest tasks; spends the limit faster", model: "quorix-reasoner-xl" },
];

/** Every value accepted as `model` of a task or chat request. */
export function isKnownModel(value: string): boolean {
  return value === "auto" || value === AUTO_MODEL.id || LEVELS.some((level) => level.id === value) || MODELS.some((model) => model.id === value);
}

/**
 * Routes a request to a model: a level or model id picks it; automatic choice takes the deep model
 * for long prompts and the balanced one otherwise (the "Smart Router" of the help panel).
 */
export function routeModel(choice: string | null | undefined, prompt: string): { model: ModelSpec; level: string; routed: boolean } {
  const level = LEVELS.find((item) => item.id === choice);
  if (level) return { model: MODELS.find((model) => model.id === level.model)!, level: level.id, routed: false };
  const direct = MODELS.find((model) => model.id === choice);
  if (direct) return { model: direct, level: LEVELS.find((item) => item.model === direct.id)!.id, routed: false };
  const chosen = prompt.length > 280 ? "deep" : "balanced";
  const auto = LEVELS.find((item) => item.id === chosen)!;
  return { model: MODELS.find((model) => model.id === auto.model)!, level: auto.id, routed: true };
}

export function modelById(id: string): ModelSpec | undefined {
  return id === AUTO_MODEL.id ? AUTO_MODEL : MODELS.find((model) => model.id === id);
}

export function costMinor(model: ModelSpec, tokens: number): number {
  return Math.round((tokens * model.priceMinorPer1k) / 1000);
}
