/**
 * "/login": sign-in by an e-mailed one-time code (the default, in two steps) or by password.
 * A successful sign-in stores the session and opens the workspace.
 */
import { useEffect, useRef, useState } from "preact/hooks";
import { ApiError, api, setToken, takeSessionEnded } from "../../lib/api.ts";
import { locale, t } from "../../lib/i18n/index.ts";
import { errorText } from "../../lib/error-message.ts";
import { readSession, removeSession } from "../../lib/storage/storage.ts";
import { SIGNED_UP_EMAIL_KEY } from "../../lib/storage/keys.ts";
import type { AuthTokenAnswer } from "@quorix/protocol";
import { AccountCard } from "../../components/site-page.tsx";
import { useCountdown } from "../../components/use-countdown.ts";
import { LabeledInput } from "../../components/labeled-input.tsx";
import { ErrorLine } from "../../components/error-line.tsx";
import { CODE_LENGTH, RESEND_SECONDS, codeDigits } from "../../lib/sign-in-code.ts";
import { isValidEmail } from "../../lib/email-rule.ts";

/** The address a registration in this tab has just confirmed, taken once. */
function takeSignedUpEmail(): string {
  const email = readSession(SIGNED_UP_EMAIL_KEY) ?? "";
  if (email !== "") removeSession(SIGNED_UP_EMAIL_KEY);
  return email;
}

function goToWorkspace(): void {
  window.location.assign("/workspace");
}

type Method = "code" | "password";
type Step = "email" | "code";

export function LoginPage() {
  // After registration: the address filled in, the password offered first (it was just set), and
  // one line saying the address is confirmed.
  const [signedUp] = useState(takeSignedUpEmail);
  const [method, setMethod] = useState<Method>(signedUp ? "password" : "code");
  const [step, setStep] = useState<Step>("email");
  const [email, setEmail] = useState(signedUp);
  const [password, setPassword] = useState("");
  const [code, setCode] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const [notice, setNotice] = useState("");
  const [welcome, setWelcome] = useState(signedUp !== "");
  // Sent here because the service ended the session: one line says so, and signing in returns to
  // the workspace, which brings back the draft, the open chat and the open panel.
  const [sessionEnded] = useState(takeSessionEnded);
  const endedLine = sessionEnded ? <p class="account-notice" role="status">{t("chatSessionEnded")}</p> : null;
  const [countdown, startCountdown] = useCountdown();
  const codeField = useRef<HTMLInputElement>(null);
  // The fields' own messages, set when a form is sent and cleared as the field is typed in. The
  // browser's checks are off: their messages would follow the browser's language, not the page's.
  const [emailProblem, setEmailProblem] = useState("");
  const [passwordProblem, setPasswordProblem] = useState("");

  /** True when the form may go: otherwise each wrong field says why and the first takes the focus. */
  function fieldsReady(form: HTMLFormElement, withPassword: boolean): boolean {
    const emailWrong = isValidEmail(email) ? "" : t("accountEmailInvalid");
    const passwordWrong = withPassword && password === "" ? t("accountPasswordMissing") : "";
    setEmailProblem(emailWrong);
    setPasswordProblem(passwordWrong);
    const first = emailWrong ? "email" : passwordWrong ? "password" : "";
    if (first) form.querySelector<HTMLInputElement>(`input[name="${first}"]`)?.focus();
    return first === "";
  }

  useEffect(() => {
    if (method === "code" && step === "code") codeField.current?.focus();
  }, [method, step]);

  async function requestCode(event: Event): Promise<void> {
    event.preventDefault();
    if (email.trim() === "") return;
    if (!fieldsReady(event.currentTarget as HTMLFormElement, false)) return;
    setBusy(true);
    setError("");
    setNotice("");
    try {
      await api.post("/auth/code/request", { email: email.trim(), locale: locale.value });
      setStep("code");
      setCode("");
      startCountdown(RESEND_SECONDS);
      setNotice(t("codeSent"));
    } catch (err) {
      setError(errorText(err));
    } finally {
      setBusy(false);
    }
  }

  async function verifyCode(event: Event): Promise<void> {
    event.preventDefault();
    if (busy || code.length !== CODE_LENGTH) return;
    setBusy(true);
    setError("");
    try {
      const answer = await api.post<AuthTokenAnswer>("/auth/code/verify", { email: email.trim(), code: code.trim() });
      setToken(answer.access_token);
      // Busy stays on while the workspace loads.
      goToWorkspace();
    } catch (err) {
      setError(errorText(err));
      setBusy(false);
    }
  }

  async function resendCode(): Promise<void> {
    setBusy(true);
    setError("");
    setNotice("");
    try {
      await api.post("/auth/resend-code", { email: email.trim(), locale: locale.value });
      setCode("");
      startCountdown(RESEND_SECONDS);
      setNotice(t("codeSent"));
    } catch (err) {
      // "Too early" is not a failure to report: the countdown says when to try again.
      if (err instanceof ApiError && (err.retryAfter ?? 0) > 0) startCountdown(err.retryAfter!);
      else setError(errorText(err));
    } finally {
      setBusy(false);
    }
  }

  async function signInWithPassword(event: Event): Promise<void> {
    event.preventDefault();
    if (!fieldsReady(event.currentTarget as HTMLFormElement, true)) return;
    setBusy(true);
    setError("");
    try {
      const answer = await api.post<AuthTokenAnswer>("/auth/login", { email, password });
      setToken(answer.access_token);
      goToWorkspace();
    } catch (err) {
      setError(errorText(err));
    } finally {
      setBusy(false);
    }
  }

  // Leaving a step or method also leaves its error behind.
  const switchTo = (change: () => void) => () => {
    change();
    setError("");
    setEmailProblem("");
    setPasswordProblem("");
    setWelcome(false);
  };
  const noAccount = (
    <p class="account-links">
      {t("noAccount")} <a href="/register">{t("register")}</a>
    </p>
  );
  const emailField = (autoFocus: boolean) => (
    <LabeledInput
      label={t("email")}
      type="email"
      name="email"
      autocomplete="email"
      required
      autoFocus={autoFocus}
      value={email}
      onValue={(value) => {
        setEmail(value);
        setEmailProblem("");
      }}
      error={emailProblem}
    />
  );

  if (method === "password") {
    return (
      <AccountCard title={t("login")}>
        {welcome ? <p class="account-notice" role="status">{t("signedUpSignIn")}</p> : null}
        {endedLine}
        <ErrorLine text={error} />
        <form onSubmit={signInWithPassword} noValidate>
          {emailField(!signedUp)}
          <LabeledInput
            label={t("password")}
            type="password"
            name="password"
            autocomplete="current-password"
            required
            autoFocus={signedUp !== ""}
            value={password}
            onValue={(value) => {
              setPassword(value);
              setPasswordProblem("");
            }}
            error={passwordProblem}
          />
          <button type="submit" class="btn btn-primary btn-block" disabled={busy}>
            {busy ? "..." : t("signInBtn")}
          </button>
        </form>
        <p class="account-links">
          <button
            type="button"
            class="link-button"
            onClick={switchTo(() => {
              setMethod("code");
              setStep("email");
            })}
          >
            {t("byCode")}
          </button>
        </p>
        {noAccount}
      </AccountCard>
    );
  }

  if (step === "email") {
    return (
      <AccountCard title={t("codeTitle")}>
        {endedLine}
        <ErrorLine text={error} />
        <form onSubmit={requestCode} noValidate>
          {emailField(true)}
          <button type="submit" class="btn btn-primary btn-block" disabled={busy}>
            {busy ? "..." : t("sendCode")}
          </button>
        </form>
        <p class="account-hint">{t("noPasswordNeeded")}</p>
        <p class="account-links">
          <button
            type="button"
            class="link-button"
            onClick={switchTo(() => setMethod("password"))}
          >
            {t("byPassword")}
          </button>
        </p>
        {noAccount}
      </AccountCard>
    );
  }

  return (
    <AccountCard title={t("codeTitle")}>
      <p class="account-hint">{email.trim() + " · " + (notice || t("codeSent"))}</p>
      <ErrorLine text={error} />
      <form onSubmit={verifyCode}>
        <input
          ref={codeField}
          class="input input-code"
          name="code"
          inputMode="numeric"
          autocomplete="one-time-code"
          aria-label={t("codePlaceholder")}
          placeholder={t("codePlaceholder")}
          value={code}
          onInput={(e) => {
            const digits = codeDigits(e.currentTarget.value);
            // Write back at once: when the filtered text equals the state, no redraw would undo the typed junk.
            e.currentTarget.value = digits;
            setCode(digits);
          }}
        />
        <button type="submit" class="btn btn-primary btn-block" disabled={busy || code.length !== CODE_LENGTH}>
          {busy ? "..." : t("signInBtn")}
        </button>
      </form>
      <p class="account-links">
        <button
          type="button"
          class="link-button"
          onClick={switchTo(() => setStep("email"))}
        >
          {t("changeEmail")}
        </button>
        {countdown > 0 ? (
          <span class="resend-wait">{`${t("resendCode")} · ${countdown} ${t("secShort")}`}</span>
        ) : (
          <button type="button" class="link-button" disabled={busy} onClick={() => void resendCode()}>
            {t("resendCode")}
          </button>
        )}
      </p>
    </AccountCard>
  );
}
