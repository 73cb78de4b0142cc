/**
 * Buying a plan from inside the limits dialog: the paid plans, cheapest first, one button each.
 * Paying opens the provider's page (the system browser inside the host) and then waits for the
 * service to confirm the payment, checking every 3 s for up to 4 minutes.
 */
import { useEffect, useRef, useState } from "preact/hooks";
import { api } from "../lib/api.ts";
import { openExternal } from "../lib/agent.ts";
import { locale, t } from "../lib/i18n/index.ts";
import { planNameOf } from "../lib/plan-name.ts";
import { readableErrorText } from "../lib/error-message.ts";
import { formatCount, formatRoubles } from "../lib/format.ts";
import type { AuthMe } from "@quorix/protocol";

/** A plan as the picker reads it from GET `/subscriptions/plans`. */
export interface PlanOffer {
  code: string;
  name_ru?: string;
  name_en?: string;
  price_rub: number;
  tokens_per_day?: number;
  messages_per_day?: number;
}

interface PaymentCreateAnswer {
  activated?: boolean;
  confirmation_url?: string;
}

interface LastPayment {
  status?: string;
  plan_code?: string | null;
}

export const PAYMENT_CHECK_INTERVAL_MS = 3000;
export const PAYMENT_CHECKS = 80;

/** Paid plans only, cheapest first; entries without a code or a price are dropped. */
export function paidPlans(plans: unknown): PlanOffer[] {
  if (!Array.isArray(plans)) return [];
  return plans
    .filter((p): p is PlanOffer => !!p && typeof p.code === "string" && typeof p.price_rub === "number" && p.price_rub > 0)
    .sort((a, b) => a.price_rub - b.price_rub);
}

export function planName(plan: PlanOffer): string {
  const name = locale.value === "en" ? plan.name_en : plan.name_ru;
  return typeof name === "string" && name !== "" ? name : plan.code;
}

const sleep = (ms: number) => new Promise<void>((done) => setTimeout(done, ms));

/** A count with its word in the page's language, or "—" when the service sent none. */
const counted = (value: unknown, forms: string) => (typeof value === "number" ? formatCount(value, forms) : "—");

type PayPhase = "opening" | "waiting";

export function PlanPicker(props: { onPaid: (code: string) => void; onCancel: () => void }) {
  const [plans, setPlans] = useState<PlanOffer[] | null>(null);
  const [user, setUser] = useState<Partial<AuthMe> | null>(null);
  const [error, setError] = useState("");
  const [paying, setPaying] = useState<{ code: string; phase: PayPhase } | null>(null);
  // Cleared when the picker goes away; a running wait checks it before every request.
  const open = useRef(true);

  useEffect(() => {
    open.current = true;
    Promise.all([api.get<unknown>("/subscriptions/plans"), api.get<Partial<AuthMe>>("/auth/me")]).then(
      ([list, me]) => {
        if (!open.current) return;
        setPlans(paidPlans(list));
        setUser(me);
      },
      (err) => {
        if (open.current) setError(readableErrorText(err));
      },
    );
    return () => {
      open.current = false;
    };
  }, []);

  async function pay(plan: PlanOffer): Promise<void> {
    setError("");
    setPaying({ code: plan.code, phase: "opening" });
    try {
      const answer = await api.post<PaymentCreateAnswer>("/payments/create", { plan_code: plan.code, duration_months: 1 });
      if (answer.activated === true) {
        props.onPaid(plan.code);
        return;
      }
      if (typeof answer.confirmation_url !== "string" || answer.confirmation_url === "") {
        setError(t("planPickerNoUrl"));
        return;
      }
      await openExternal(answer.confirmation_url);
      if (!open.current) return;
      setPaying({ code: plan.code, phase: "waiting" });
      for (let check = 0; check < PAYMENT_CHECKS; check++) {
        await sleep(PAYMENT_CHECK_INTERVAL_MS);
        if (!open.current) return;
        const last = await api.get<LastPayment>("/payments/last");
        if (!open.current) return;
        // A success for some other plan (an older payment) is not this one: keep waiting.
        if (last.status === "succeeded" && (!last.plan_code || last.plan_code === plan.code)) {
          props.onPaid(plan.code);
          return;
        }
        if (last.status === "canceled") {
          setError(t("planPickerCanceled"));
          return;
        }
      }
      setError(t("planPickerTimeout"));
    } catch (err) {
      if (open.current) setError(readableErrorText(err));
    } finally {
      if (open.current) setPaying(null);
    }
  }

  return (
    <div class="plan-picker">
      <p class="plan-picker-intro">{t("planPickerIntro")}</p>
      {typeof user?.email === "string" && user.email !== "" ? (
        <div class="plan-picker-account">
          {t("planPickerAccount") + ": "}
          <b>{user.email}</b>
          {typeof user.plan_code === "string" && user.plan_code !== "" ? " · " + t("plan") + ": " + planNameOf(user.plan_code) : ""}
        </div>
      ) : null}
      {error ? <p class="error-line">{error}</p> : null}
      {!plans && !error ? <p class="muted">{t("uploading")}</p> : null}
      <div class="plan-cards">
        {(plans ?? []).map((plan) => (
          <div class="plan-card" key={plan.code}>
            <div class="plan-card-name">{planName(plan)}</div>
            <div class="plan-card-limits">
              {`${counted(plan.tokens_per_day, t("tokensPerDayForms"))} · ${counted(plan.messages_per_day, t("messagesPerDayForms"))}`}
            </div>
            <div class="plan-card-price">
              <b>{formatRoubles(plan.price_rub)}</b> <span class="muted">{t("planPickerPerMonth")}</span>
            </div>
            <button
              type="button"
              class="btn btn-primary btn-block"
              disabled={paying !== null}
              onClick={() => void pay(plan)}
            >
              {paying?.code === plan.code
                ? t(paying.phase === "waiting" ? "planPickerWaiting" : "planPickerPaying")
                : t("planPickerPay")}
            </button>
          </div>
        ))}
      </div>
      <button type="button" class="btn btn-block" onClick={props.onCancel}>
        {t("cancel")}
      </button>
    </div>
  );
}
