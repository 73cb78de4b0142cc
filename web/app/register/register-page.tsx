/**
 * "/register": a new account (name, e-mail, password, consent), then the e-mailed code that
 * confirms it. A referral code from the address or the landing page's cookie goes along.
 */
import { useState } from "preact/hooks";
import { ApiError, api } from "../../lib/api.ts";
import { normalizeDisplayName } from "../../lib/display-name.ts";
import { locale, t } from "../../lib/i18n/index.ts";
import { findReferralCode } from "../../lib/referral.ts";
import { errorMessage, errorText } from "../../lib/error-message.ts";
import { writeSession } from "../../lib/storage/storage.ts";
import { SIGNED_UP_EMAIL_KEY } from "../../lib/storage/keys.ts";
import type { RegisterAnswer, RegisterBody } from "@quorix/protocol";
import { AccountCard } from "../../components/site-page.tsx";
import { useCountdown } from "../../components/use-countdown.ts";
import { LabeledInput } from "../../components/labeled-input.tsx";
import { ErrorLine } from "../../components/error-line.tsx";
import { RESEND_SECONDS } from "../../lib/sign-in-code.ts";
import { REGISTER_FIELDS, registerProblems, type RegisterField, type RegisterProblems } from "./register-rules.ts";

/** A field's message in the page's language. */
function problemText(problem: RegisterProblems[RegisterField]): string {
  if (problem === undefined) return "";
  if (problem === "passwordMismatch") return t("accountPasswordsDiffer");
  if (problem === "emailInvalid") return t("accountEmailInvalid");
  return t(problem);
}

export function RegisterPage() {
  const [step, setStep] = useState<"form" | "verify">("form");
  const [name, setName] = useState("");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [repeat, setRepeat] = useState("");
  const [agreed, setAgreed] = useState(false);
  const [code, setCode] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const [countdown, startCountdown] = useCountdown();
  // Fields are judged once the form was sent, then follow each correction as it is typed. Not
  // on leaving a field: a message appearing then moves what is below it between the press and
  // the release of the pointer, so the click the person aimed (the box, the button) is lost.
  const [judged, setJudged] = useState(false);
  const problems = registerProblems({ name, email, password, repeat });
  const shown = (field: RegisterField) => (judged ? problemText(problems[field]) : "");

  async function register(event: Event): Promise<void> {
    event.preventDefault();
    setError("");
    // The form is not validated by the browser (its messages follow the browser's language, not
    // the page's): every rule answers here, each under its own field, and the first field in
    // error takes the focus.
    setJudged(true);
    const wrong = REGISTER_FIELDS.find((field) => problems[field] !== undefined);
    if (wrong) {
      (event.currentTarget as HTMLFormElement).querySelector<HTMLInputElement>(`input[name="${wrong}"]`)?.focus();
      return;
    }
    const displayName = normalizeDisplayName(name);
    setBusy(true);
    try {
      const body: RegisterBody = { email: email.trim(), password, locale: locale.value, display_name: displayName };
      const ref = findReferralCode(window.location.search, document.cookie);
      if (ref) body.ref = ref;
      const answer = await api.post<RegisterAnswer>("/auth/register", body);
      if (answer.email_sent === false) {
        setError(t("mailUnavailable"));
        return;
      }
      setStep("verify");
      startCountdown(RESEND_SECONDS);
    } catch (err) {
      setError(errorText(err));
    } finally {
      setBusy(false);
    }
  }

  async function verify(event: Event): Promise<void> {
    event.preventDefault();
    setBusy(true);
    setError("");
    try {
      await api.post("/auth/verify", { email: email.trim(), code: code.trim() });
      // The account is confirmed; signing in is the next step, with the address carried over.
      writeSession(SIGNED_UP_EMAIL_KEY, email.trim());
      window.location.assign("/login");
    } catch (err) {
      setError(errorText(err));
      setBusy(false);
    }
  }

  async function resend(): Promise<void> {
    setBusy(true);
    setError("");
    try {
      await api.post("/auth/resend?email=" + encodeURIComponent(email.trim()), {});
      startCountdown(RESEND_SECONDS);
    } catch (err) {
      if (err instanceof ApiError && (err.retryAfter ?? 0) > 0) startCountdown(err.retryAfter!);
      else if (errorMessage(err) === "mail_unavailable") setError(t("mailUnavailable"));
      else setError(errorText(err));
    } finally {
      setBusy(false);
    }
  }


  if (step === "verify") {
    return (
      <AccountCard title={t("verify")}>
        <p class="account-hint">
          {t("codeSentTo") + " "}
          <b>{email.trim()}</b>
        </p>
        <ErrorLine text={error} />
        <form onSubmit={verify} noValidate>
          <input
            class="input input-code"
            name="code"
            maxLength={6}
            autocomplete="one-time-code"
            aria-label={t("code")}
            placeholder={t("code")}
            value={code}
            onInput={(e) => setCode(e.currentTarget.value)}
          />
          <button type="submit" class="btn btn-primary btn-block" disabled={busy || code.trim() === ""}>
            {busy ? "..." : t("verify")}
          </button>
          <button type="button" class="btn btn-block" disabled={busy || countdown > 0} onClick={() => void resend()}>
            {countdown > 0 ? `${t("resend")} · ${countdown} ${t("secShort")}` : t("resend")}
          </button>
        </form>
        <p class="account-links">
          <button
            type="button"
            class="link-button"
            onClick={() => {
              setStep("form");
              setCode("");
              setError("");
            }}
          >
            {t("changeEmail")}
          </button>
        </p>
      </AccountCard>
    );
  }

  return (
    <AccountCard title={t("register")}>
      <p class="account-hint">{t("registerSlogan")}</p>
      <ErrorLine text={error} />
      <form onSubmit={register} noValidate>
        <LabeledInput
          label={t("accountNameLabel")}
          name="name"
          autocomplete="name"
          maxLength={30}
          placeholder={t("namePlaceholder")}
          value={name}
          onValue={setName}
          error={shown("name")}
        />
        <LabeledInput
          label={t("email")}
          type="email"
          name="email"
          autocomplete="email"
          value={email}
          onValue={setEmail}
          error={shown("email")}
        />
        <LabeledInput
          label={t("password")}
          type="password"
          name="password"
          autocomplete="new-password"
          value={password}
          onValue={setPassword}
          error={shown("password")}
        />
        {shown("password") === "" && <p class="account-hint field-rule">{t("passwordRule")}</p>}
        <LabeledInput
          label={t("confirmPassword")}
          type="password"
          name="repeat"
          autocomplete="new-password"
          value={repeat}
          onValue={setRepeat}
          error={shown("repeat")}
        />
        <label class="check-line">
          <input type="checkbox" checked={agreed} onChange={(e) => setAgreed(e.currentTarget.checked)} />
          <span>
            {t("agreeTerms")}{" "}
            <a href="/legal/terms" target="_blank" rel="noopener">
              {t("termsTitle")}
            </a>{" "}
            {t("agreeAnd")}{" "}
            <a href="/legal/privacy" target="_blank" rel="noopener">
              {t("privacyLink")}
            </a>
          </span>
        </label>
        <button type="submit" class="btn btn-primary btn-block" disabled={busy || !agreed}>
          {busy ? "..." : t("register")}
        </button>
      </form>
      <p class="account-links">
        {t("haveAccount")} <a href="/login">{t("login")}</a>
      </p>
    </AccountCard>
  );
}
