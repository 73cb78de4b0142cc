/**
 * "/payment/result": where the payment provider sends the user back. The service may not have
 * heard from the provider yet, so a pending answer (or a failed request) is asked again every
 * 3 s, 21 requests at most; after that the page keeps what it last showed.
 */
import { Hourglass } from "lucide-preact";
import { useEffect, useState } from "preact/hooks";
import { api, getToken } from "../../../lib/api.ts";
import { fill, locale, t } from "../../../lib/i18n/index.ts";
import { formatDate } from "../../../lib/format.ts";
import { LogoMark } from "../../../components/logo.tsx";
import "../../../components/dialog.css";
import "./payment-result.css";

export const RESULT_CHECK_INTERVAL_MS = 3000;
export const RESULT_MAX_REQUESTS = 21;

/** What the service says about the last payment; server data, so each field is checked before use. */
interface LastPayment {
  status?: unknown;
  plan_code?: unknown;
  plan_name_ru?: unknown;
  plan_name_en?: unknown;
  plan_until?: unknown;
  receipt_url?: unknown;
}

const text = (value: unknown): string => (typeof value === "string" ? value.trim() : "");

/** The plan's name in the page's language, else its code. */
export function paidPlanName(payment: LastPayment): string {
  return text(locale.value === "en" ? payment.plan_name_en : payment.plan_name_ru) || text(payment.plan_code);
}

/** A receipt address worth a link: only the web's own schemes, so a stored value cannot run script. */
export function receiptLink(value: unknown): string {
  const address = text(value);
  try {
    const url = new URL(address);
    return url.protocol === "https:" || url.protocol === "http:" ? url.href : "";
  } catch {
    return "";
  }
}

export function PaymentResultPage() {
  // null until the first answer: shown like "pending".
  const [status, setStatus] = useState<string | null>(null);
  const [payment, setPayment] = useState<LastPayment>({});

  useEffect(() => {
    if (getToken() === "") {
      window.location.assign("/login");
      return;
    }
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let requests = 0;
    const check = async () => {
      requests++;
      let again = true;
      try {
        const answer = await api.get<LastPayment>("/payments/last");
        if (!live) return;
        const value = typeof answer.status === "string" ? answer.status : "";
        setStatus(value);
        setPayment(answer !== null && typeof answer === "object" ? answer : {});
        again = value === "pending";
      } catch {
        // Hidden: the provider's return often beats the service's confirmation; ask again.
      }
      if (live && again && requests < RESULT_MAX_REQUESTS) timer = setTimeout(() => void check(), RESULT_CHECK_INTERVAL_MS);
    };
    void check();
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, []);

  const pending = status === null || status === "pending";
  return (
    <main class="payment-result">
      <LogoMark size={44} />
      {pending ? (
        <>
          <h1>{t("paymentPending")}</h1>
          <p class="muted">{t("paymentPendingHint")}</p>
          <div class="payment-result-wait" aria-hidden="true">
            <Hourglass size={36} />
          </div>
        </>
      ) : null}
      {status === "succeeded" ? (
        <>
          <h1>{t("paymentSuccess")}</h1>
          <PaidDetails payment={payment} />
          <a class="btn btn-primary" href="/workspace">
            {t("goWorkspace")}
          </a>
        </>
      ) : null}
      {status === "canceled" || status === "none" ? (
        <>
          <h1>{t("paymentCancelled")}</h1>
          <a class="btn" href="/">
            {t("backToPlans")}
          </a>
        </>
      ) : null}
    </main>
  );
}

/** The plan that was bought, the date it runs until and the receipt, each when the service told it. */
function PaidDetails(props: { payment: LastPayment }) {
  const plan = paidPlanName(props.payment);
  const until = text(props.payment.plan_until);
  const receipt = receiptLink(props.payment.receipt_url);
  return (
    <div class="payment-result-details">
      {plan ? <p class="payment-result-plan">{fill(t("paymentPlan"), { plan })}</p> : null}
      {until && formatDate(until) !== "—" ? <p class="muted">{fill(t("paymentUntil"), { date: formatDate(until) })}</p> : null}
      {receipt ? (
        <a href={receipt} target="_blank" rel="noopener noreferrer">
          {t("paymentReceipt")}
        </a>
      ) : null}
    </div>
  );
}
