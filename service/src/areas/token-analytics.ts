import type { Area } from "../context.ts";
import { invalid } from "../http/errors.ts";
import { MODELS } from "../llm/models.ts";
import { usageSince } from "../store/usage.ts";

const DAY_MS = 86_400_000;
export const MAX_DAYS = 365;

interface Bucket {
  name: string;
  tokens: number;
  cost_minor: number;
}

/** Token statistics of the last `days` calendar days (UTC, today included), from recorded usage. */
export const tokenAnalyticsArea: Area = {
  name: "token-analytics",
  register(ctx) {
    ctx.router.api.get("/analytics/tokens", (req) => {
      const raw = req.query.get("days") ?? "30";
      if (!/^\d{1,4}$/.test(raw) || Number(raw) < 1 || Number(raw) > MAX_DAYS) throw invalid("days", `must be a whole number from 1 to ${MAX_DAYS}`);
      const days = Number(raw);
      const now = ctx.now();
      const today = Math.floor(now / DAY_MS) * DAY_MS;
      const from = today - (days - 1) * DAY_MS;
      const rows = usageSince(ctx, req.user!.id, from);
      const deep = new Set(MODELS.filter((model) => model.deep).map((model) => model.id));
      const byDay = Array.from({ length: days }, (_, i) => ({ date: new Date(from + i * DAY_MS).toISOString().slice(0, 10), tokens: 0, calls: 0, cost_minor: 0 }));
      const byProject = new Map<string, Bucket>();
      const byModel = new Map<string, Bucket>();
      const totals = { tokens: 0, calls: 0, deep_tokens: 0, cost_minor: 0 };
      const add = (map: Map<string, Bucket>, name: string, tokens: number, cost: number): void => {
        const bucket = map.get(name) ?? { name, tokens: 0, cost_minor: 0 };
        bucket.tokens += tokens;
        bucket.cost_minor += cost;
        map.set(name, bucket);
      };
      for (const row of rows) {
        const day = byDay[Math.floor((row.ts - from) / DAY_MS)];
        if (!day) continue;
        day.tokens += row.tokens;
        day.calls += 1;
        day.cost_minor += row.cost_minor;
        totals.tokens += row.tokens;
        totals.calls += 1;
        totals.cost_minor += row.cost_minor;
        if (deep.has(row.model)) totals.deep_tokens += row.tokens;
        add(byProject, row.project || "—", row.tokens, row.cost_minor);
        add(byModel, row.model, row.tokens, row.cost_minor);
      }
      const sorted = (map: Map<string, Bucket>): Bucket[] => [...map.values()].sort((a, b) => b.tokens - a.tokens || a.name.localeCompare(b.name));
      return { days, totals, by_day: byDay, by_project: sorted(byProject), by_model: sorted(byModel) };
    });
  },
};
