/**
 * Plans and prices with a period switch and, for a signed-in user with bonus credits, the choice
 * to spend them. Buying confirms the account first (the payment is credited to whoever is signed
 * in on this site, which may not be the account used in the application).
 */
import { useState } from "preact/hooks";
import { api, getToken } from "../../lib/api.ts";
import { openExternal } from "../../lib/agent.ts";
import { Check } from "lucide-preact";
import { formatCount, formatNumber } from "../../lib/format.ts";
import { locale, t } from "../../lib/i18n/index.ts";
import type { AuthMe } from "@quorix/protocol";
import { confirmAction } from "../../components/confirm-action.tsx";
import { BILLING_PERIODS, quote, russianTimesWord, type BillingPeriod } from "./pricing-math.ts";

/** A plan as the landing page reads it from GET `/subscriptions/plans`. */
export interface LandingPlan {
  code: string;
  name_ru?: string;
  name_en?: string;
  price_rub: number;
  limits_x?: number | null;
  max_agents?: number;
}

const NBSP = "\u00a0";

/** The purchase question; the Russian wording is fixed, the English page asks the same in English. */
export function purchaseQuestion(email: string): string {
  if (locale.value === "en") {
    return `The payment will be credited to the account ${email}. If this is not the account you work in, pay for the plan from the Quorix app`;
  }
  return `Оплата зачислится на аккаунт ${email}. Если это не тот аккаунт, в котором ты работаешь, оплати тариф из приложения Quorix`;
}

/** The limits line of a plan card. */
export function limitsLine(plan: LandingPlan): string {
  if (plan.price_rub === 0) return t("limitsFreeNote");
  const times = plan.limits_x;
  if (typeof times !== "number" || !(times > 1)) return t("limitsBase");
  return t("limitsXMore", { n: formatNumber(times), times: locale.value === "ru" ? russianTimesWord(times) : "" });
}

/** The agents line of a plan card, with the word in the form its number takes: "5 агентов", "101 агент". */
export function agentsLine(plan: LandingPlan): string {
  return typeof plan.max_agents === "number" ? formatCount(plan.max_agents, t("agentsForms")) : "—";
}

async function buy(plan: LandingPlan, period: BillingPeriod, useCredits: boolean): Promise<void> {
  if (getToken() === "") {
    window.location.assign("/register");
    return;
  }
  try {
    const me = await api.get<Partial<AuthMe>>("/auth/me");
    const agreed = await confirmAction(purchaseQuestion(String(me.email ?? "")), { danger: false, confirmLabel: t("pay") });
    if (!agreed) return;
    const answer = await api.post<{ activated?: boolean; confirmation_url?: string }>("/payments/create", {
      plan_code: plan.code,
      duration_months: period.months,
      use_credits: useCredits,
    });
    if (answer.activated === true) {
      window.location.assign("/workspace");
      return;
    }
    if (typeof answer.confirmation_url !== "string" || answer.confirmation_url === "") throw new Error("no payment page");
    // The provider returns the user to "/payment/result"; openExternal refuses non-web addresses.
    await openExternal(answer.confirmation_url);
  } catch {
    window.location.assign("/login");
  }
}

function PlanCard(props: { plan: LandingPlan; period: BillingPeriod; credits: number; useCredits: boolean }) {
  const { plan, period } = props;
  const q = quote(plan.price_rub, period, props.credits, props.useCredits);
  const free = plan.price_rub === 0;
  const recommended = plan.code === "pro";
  const name = (locale.value === "en" ? plan.name_en : plan.name_ru) || plan.code;
  return (
    <div class={"plan" + (recommended ? " plan-recommended" : "")} data-plan={plan.code}>
      {recommended ? <span class="plan-badge">{t("recommended")}</span> : null}
      <h3>{name}</h3>
      <div class="plan-price">{free ? t("free") : formatNumber(q.toPay) + NBSP + "₽"}</div>
      {q.bonus > 0 ? <div class="plan-bonus">{t("creditsDiscount", { n: formatNumber(q.bonus) })}</div> : null}
      {!free ? (
        period.months > 1 ? (
          <div class="plan-period">
            <div>{t("forMonths", { n: period.months })}</div>
            <div class="plan-per-month">{`(${formatNumber(q.perMonth)}${NBSP}₽/${t("moShort")})`}</div>
            {q.saving > 0 ? <div class="plan-save">{t("save", { n: formatNumber(q.saving) + NBSP + "₽" })}</div> : null}
          </div>
        ) : (
          <div class="plan-period">{t("perMonth")}</div>
        )
      ) : null}
      <ul class="plan-features">
        {[limitsLine(plan), agentsLine(plan), t("autoRouting")].map((line) => (
          <li key={line}>
            <Check size={16} aria-hidden="true" class="plan-feature-mark" />
            {line}
          </li>
        ))}
      </ul>
      <button
        type="button"
        class={"btn btn-block " + (recommended ? "btn-primary" : "")}
        onClick={() => void buy(plan, period, props.useCredits)}
      >
        {free || q.toPay === 0 ? t("activate") : t("pay")}
      </button>
    </div>
  );
}

export function PricingSection(props: { plans: readonly LandingPlan[]; credits: number }) {
  const [period, setPeriod] = useState<BillingPeriod>(BILLING_PERIODS[0]!);
  // On by default, also when the box is not shown.
  const [useCredits, setUseCredits] = useState(true);
  return (
    <section class="pricing reveal" id="pricing">
      <h2>{t("pricing")}</h2>
      <div class="period-switch" role="group" aria-label={t("periodTitle")}>
        {BILLING_PERIODS.map((p) => (
          <button
            type="button"
            key={p.months}
            class={"period-btn" + (p === period ? " period-current" : "")}
            aria-pressed={p === period}
            onClick={() => setPeriod(p)}
          >
            {`${p.months} ${t("moShort")}`}
            {p.discount > 0 ? <span class="period-discount">{` −${p.discount}%`}</span> : null}
            {p.months === 12 ? <span class="period-badge">{t("bestDeal")}</span> : null}
          </button>
        ))}
      </div>
      {props.credits > 0 ? (
        <label class="check-line credits-line">
          <input type="checkbox" checked={useCredits} onChange={(e) => setUseCredits(e.currentTarget.checked)} />
          {`${t("useCredits")} · ${formatNumber(props.credits)} ₽`}
        </label>
      ) : null}
      <div class="plan-grid">
        {props.plans.map((plan) => (
          <PlanCard key={plan.code} plan={plan} period={period} credits={props.credits} useCredits={useCredits} />
        ))}
      </div>
    </section>
  );
}
