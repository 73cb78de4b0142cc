import type { ModelCatalogue } from "@quorix/protocol";
import type { Area } from "../context.ts";
import { AUTO_MODEL, LEVELS, MODELS } from "../llm/models.ts";

export const modelsArea: Area = {
  name: "models",
  register(ctx) {
    ctx.router.api.get("/llm/models", (): ModelCatalogue => ({
      defaults: [{ id: AUTO_MODEL.id, name: AUTO_MODEL.name }],
      available: MODELS.map(({ id, name }) => ({ id, name })),
      levels: LEVELS.map(({ id, name_ru, name_en, hint_ru, hint_en }) => ({ id, name_ru, name_en, hint_ru, hint_en })),
    }), { auth: "optional" });
  },
};
