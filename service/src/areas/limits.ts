import type { LimitsExhaustedDetail, LimitsInfo } from "@quorix/protocol";
import type { AppContext, Area } from "../context.ts";
import { limitsFor } from "../commerce/limits.ts";
import { tooMany } from "../http/errors.ts";

/** Throws the 429 "limits_exhausted" answer when the user has no tokens left. */
export function assertWithinLimits(ctx: AppContext, userId: string): void {
  const info = limitsFor(ctx, userId);
  if (!info.limits_exhausted) return;
  const detail: LimitsExhaustedDetail = { code: "limits_exhausted", reset_at: info.reset_at };
  throw tooMany(detail, (Date.parse(info.reset_at) - ctx.now()) / 1000);
}

export const limitsArea: Area = {
  name: "limits",
  register(ctx) {
    ctx.router.api.get("/limits/me", (req): LimitsInfo => {
      const { reset_at: _resetAt, ...info } = limitsFor(ctx, req.user!.id);
      return info;
    });
  },
};
