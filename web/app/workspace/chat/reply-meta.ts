/**
 * Who answered a chat reply, named as the model catalogue names it; without the catalogue the
 * model's id stands in for its name.
 */
import type { ChatReply, ModelCatalogue } from "@quorix/protocol";
import { locale } from "../../../lib/i18n/index.ts";
import { modelCatalogue as sharedCatalogue } from "../../../lib/model-catalogue.ts";
import type { ReplyMeta } from "./types.ts";

/** The model catalogue the pickers share; without it the reply is named by its model id. */
export function modelCatalogue(): Promise<ModelCatalogue | null> {
  return sharedCatalogue.get().catch(() => null);
}

/** The name of a model id: the catalogue's, else a depth level's in the interface language. */
export function modelName(id: string, models: ModelCatalogue | null): string {
  if (!models) return id;
  const all = [...(models.defaults ?? []), ...(models.available ?? [])];
  const named = all.find((m) => m.id === id)?.name;
  if (named) return named;
  const level = (models.levels ?? []).find((l) => l.id === id);
  if (level) return (locale.value === "en" ? level.name_en : level.name_ru) || id;
  return id;
}

export function replyMeta(reply: Partial<ChatReply>, models: ModelCatalogue | null): ReplyMeta {
  const meta: ReplyMeta = {
    tokens: typeof reply.tokens === "number" ? reply.tokens : 0,
    cost_minor: typeof reply.cost_minor === "number" ? reply.cost_minor : 0,
  };
  if (typeof reply.model === "string" && reply.model !== "") {
    meta.model = reply.model;
    meta.name = modelName(reply.model, models);
  }
  if (typeof reply.fallback_model === "string" && reply.fallback_model !== "") {
    meta.fallback_model = reply.fallback_model;
    meta.fallback_name = modelName(reply.fallback_model, models);
  }
  return meta;
}
