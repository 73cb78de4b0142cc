/**
 * "/payment/result": where the payment provider sends the user back. The service may not have
 * heard from the provider yet, so a pending answer (or a failed request) is asked again every
 * 3 s, 21 requests at most; after that the page keeps what it last showed.
 */
import { Hourglass } from "lucide-preact";
import { useEffect, useState } from "preact/hooks";
import { api, getToken } from "../../../lib/api.ts";
import { t } from "../../../lib/i18n/index.ts";
import { LogoMark } from "../../../components/logo.tsx";
import "../../../components/dialog.css";
import "./payment-result.css";

export const RESULT_CHECK_INTERVAL_MS = 3000;
export const RESULT_MAX_REQUESTS = 21;

export function PaymentResultPage() {
  // null until the first answer: shown like "pending".
  const [status, setStatus] = useState<string | null>(null);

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
        const answer = await api.get<{ status?: unknown }>("/payments/last");
        if (!live) return;
        const value = typeof answer.status === "string" ? answer.status : "";
        setStatus(value);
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
