import { randomBytes } from "node:crypto";
import type { AppContext, Area } from "../context.ts";
import { conflict, invalid, notFound } from "../http/errors.ts";
import { Reply } from "../http/router.ts";
import { optBool, reqString } from "../http/validate.ts";
import { payPageHtml } from "../commerce/pay-page.ts";
import { DAYS_PER_MONTH, findPlan, PERIOD_FACTORS, periodTotal, planOffers } from "../commerce/plans.ts";
import { isoNow } from "../util.ts";
import { getUser } from "../store/users.ts";

/** Share of each paid amount that goes to the inviter's bonus credits. */
export const REFERRAL_PAYMENT_SHARE = 0.1;
/** How often expired paid plans fall back to the free plan. */
const EXPIRY_SWEEP_MS = 60_000;
const sweepers = new WeakMap<AppContext, NodeJS.Timeout>();

interface PaymentRow {
  id: string;
  user_id: string;
  plan_code: string;
  duration_months: number;
  total_rub: number;
  credits_used: number;
  amount_rub: number;
  status: "pending" | "succeeded" | "canceled";
  created_at: string;
  decided_at: string | null;
}

function toPayment(row: PaymentRow) {
  return {
    payment_id: row.id, status: row.status, plan_code: row.plan_code, duration_months: row.duration_months,
    amount_rub: row.amount_rub, credits_used: row.credits_used, created_at: row.created_at, decided_at: row.decided_at,
  };
}

/**
 * What the page a buyer returns to shows about a settled payment: the plan's names, the date the
 * plan now runs until (while this payment's plan is still the account's plan), and the receipt,
 * which is the provider's page for the payment (it shows the settled order without buttons).
 */
function paidDetails(ctx: AppContext, row: PaymentRow) {
  const plan = findPlan(row.plan_code);
  const user = getUser(ctx, row.user_id) as { plan_code?: string; plan_until?: string | null } | undefined;
  return {
    plan_name_ru: plan?.name_ru ?? row.plan_code,
    plan_name_en: plan?.name_en ?? row.plan_code,
    plan_until: user?.plan_code === row.plan_code ? user.plan_until ?? null : null,
    receipt_url: `${ctx.origin()}/dev/pay/${encodeURIComponent(row.id)}`,
  };
}

/** Turns the plan on (or lengthens it) for the paid months; paused tasks may go on. */
function activate(ctx: AppContext, row: PaymentRow): void {
  const user = getUser(ctx, row.user_id);
  if (!user) return;
  const now = ctx.now();
  const current = (user as { plan_until?: string | null }).plan_until;
  const from = user.plan_code === row.plan_code && current && Date.parse(current) > now ? Date.parse(current) : now;
  const until = row.plan_code === "free" ? null : isoNow(from + row.duration_months * DAYS_PER_MONTH * 86_400_000);
  ctx.db.prepare("UPDATE users SET plan_code = ?, plan_until = ? WHERE id = ?").run(row.plan_code, until, row.user_id);
  if (row.amount_rub > 0 && user.referred_by) {
    ctx.db.prepare("UPDATE users SET referral_credits = referral_credits + ? WHERE id = ?").run(Math.floor(row.amount_rub * REFERRAL_PAYMENT_SHARE), user.referred_by);
  }
  ctx.engine.notify(`limits:${row.user_id}`);
}

/** Settles a pending payment once; credits held for a cancelled one go back. */
function decide(ctx: AppContext, id: string, outcome: "succeeded" | "canceled"): PaymentRow {
  return ctx.db.transaction(() => {
    const row = ctx.db.prepare("SELECT * FROM payments WHERE id = ?").get(id) as PaymentRow | undefined;
    if (!row) throw notFound();
    if (row.status !== "pending") return row;
    ctx.db.prepare("UPDATE payments SET status = ?, decided_at = ? WHERE id = ?").run(outcome, isoNow(ctx.now()), id);
    if (outcome === "succeeded") activate(ctx, row);
    else if (row.credits_used > 0) ctx.db.prepare("UPDATE users SET referral_credits = referral_credits + ? WHERE id = ?").run(row.credits_used, row.user_id);
    return { ...row, status: outcome };
  })();
}

export function expirePlans(ctx: AppContext): void {
  ctx.db.prepare("UPDATE users SET plan_code = 'free', plan_until = NULL WHERE plan_until IS NOT NULL AND plan_until < ?").run(isoNow(ctx.now()));
}

export const paymentsArea: Area = {
  name: "payments",
  register(ctx) {
    const { api } = ctx.router;

    api.get("/subscriptions/plans", () => planOffers(), { auth: "optional" });

    api.post("/payments/create", (req) => {
      const code = reqString(req.body, "plan_code", { max: 32 });
      const plan = findPlan(code);
      if (!plan) throw invalid("plan_code", "unknown plan");
      const months = req.body.duration_months ?? 1;
      if (typeof months !== "number" || !(months in PERIOD_FACTORS)) throw invalid("duration_months", "must be one of 1, 3, 6, 12");
      const useCredits = optBool(req.body, "use_credits") ?? true;
      const userId = req.user!.id;
      const row = ctx.db.transaction(() => {
        const user = getUser(ctx, userId)!;
        const total = periodTotal(plan.price_rub, months);
        const credits = useCredits ? Math.max(0, Math.min(user.referral_credits, total)) : 0;
        const now = isoNow(ctx.now());
        const payment: PaymentRow = {
          id: `pay_${randomBytes(16).toString("base64url")}`, user_id: userId, plan_code: plan.code, duration_months: months,
          total_rub: total, credits_used: credits, amount_rub: total - credits, status: "pending", created_at: now, decided_at: null,
        };
        // Credits are held when the order is made, so two open orders cannot spend them twice.
        if (credits > 0) ctx.db.prepare("UPDATE users SET referral_credits = referral_credits - ? WHERE id = ?").run(credits, userId);
        ctx.db.prepare(`INSERT INTO payments (id, user_id, plan_code, duration_months, total_rub, credits_used, amount_rub, status, created_at)
          VALUES (@id, @user_id, @plan_code, @duration_months, @total_rub, @credits_used, @amount_rub, @status, @created_at)`).run(payment);
        return payment;
      })();
      if (row.amount_rub === 0) {
        const settled = decide(ctx, row.id, "succeeded");
        return { activated: true, confirmation_url: null, ...toPayment(settled) };
      }
      return { activated: false, confirmation_url: `${ctx.origin()}/dev/pay/${encodeURIComponent(row.id)}`, ...toPayment(row) };
    });

    api.get("/payments/last", (req) => {
      const row = ctx.db.prepare("SELECT * FROM payments WHERE user_id = ? ORDER BY created_at DESC, rowid DESC LIMIT 1").get(req.user!.id) as PaymentRow | undefined;
      if (!row) return { status: "none", plan_code: null };
      return row.status === "succeeded" ? { ...toPayment(row), ...paidDetails(ctx, row) } : toPayment(row);
    });

    // The simulated provider. Its address holds a random payment id, which is what lets the
    // browser that opened it pay or cancel without a session, as on a real provider's page.
    const page = (id: string): Reply => {
      const row = ctx.db.prepare("SELECT * FROM payments WHERE id = ?").get(id) as PaymentRow | undefined;
      if (!row) throw notFound();
      const plan = findPlan(row.plan_code);
      const html = payPageHtml({
        paymentId: row.id, planName: plan ? `${plan.name_ru} · ${plan.name_en}` : row.plan_code, months: row.duration_months,
        amountRub: row.amount_rub, creditsUsed: row.credits_used, email: getUser(ctx, row.user_id)?.email ?? "", status: row.status,
      });
      return new Reply(200, html, { "Cache-Control": "no-store", "Content-Security-Policy": "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'" }, "text/html; charset=utf-8");
    };
    const back = (): Reply => new Reply(303, "", { Location: `${ctx.origin()}/payment/result`, "Cache-Control": "no-store" }, "text/plain; charset=utf-8");
    ctx.router.add("GET", "/dev/pay/:id", (req) => page(req.params.id!), { auth: "none" });
    ctx.router.add("POST", "/dev/pay/:id/pay", (req) => {
      decide(ctx, req.params.id!, "succeeded");
      return back();
    }, { auth: "none" });
    ctx.router.add("POST", "/dev/pay/:id/cancel", (req) => {
      const row = decide(ctx, req.params.id!, "canceled");
      if (row.status === "succeeded") throw conflict("already_paid");
      return back();
    }, { auth: "none" });
  },
  start(ctx) {
    expirePlans(ctx);
    const timer = setInterval(() => expirePlans(ctx), EXPIRY_SWEEP_MS);
    timer.unref();
    sweepers.set(ctx, timer);
  },
  stop(ctx) {
    clearInterval(sweepers.get(ctx));
  },
};
