import type { IntegrationRecord } from "@quorix/protocol";
import type { Area } from "../context.ts";
import { invalid, notFound } from "../http/errors.ts";
import { isoNow, parseJson } from "../util.ts";

const KINDS = ["skills", "mcp", "rpc"];

/** Three account-level JSON configurations, kept opaque. */
export const integrationsArea: Area = {
  name: "integrations",
  register(ctx) {
    const { api } = ctx.router;
    api.get("/integrations/:kind", (req): IntegrationRecord => {
      if (!KINDS.includes(req.params.kind!)) throw notFound();
      const row = ctx.db.prepare("SELECT value, updated_at FROM integrations WHERE user_id = ? AND kind = ?").get(req.user!.id, req.params.kind) as { value: string; updated_at: string } | undefined;
      return row ? { value: parseJson(row.value, {}), updated_at: row.updated_at } : { value: {}, updated_at: null };
    });
    api.put("/integrations/:kind", (req): IntegrationRecord => {
      if (!KINDS.includes(req.params.kind!)) throw notFound();
      if (!("value" in req.body)) throw invalid("value", "required");
      const now = isoNow(ctx.now());
      ctx.db.prepare(`INSERT INTO integrations (user_id, kind, value, updated_at) VALUES (?, ?, ?, ?)
        ON CONFLICT (user_id, kind) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at`).run(req.user!.id, req.params.kind, JSON.stringify(req.body.value), now);
      return { value: req.body.value, updated_at: now };
    }, { bodyLimit: 256 << 10 });
  },
};
