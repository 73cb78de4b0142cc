/**
 * "/login": sign-in by an e-mailed one-time code (the default, in two steps) or by password.
 * A successful sign-in stores the session and opens the workspace.
 */
import { useState } from "preact/hooks";
import { api, setToken, takeSessionEnded } from "../../lib/api.ts";
import { t } from "../../lib/i18n/index.ts";
import { errorText } from "../../lib/error-message.ts";
import { readSession, removeSession } from "../../lib/storage/storage.ts";
import { SIGNED_UP_EMAIL_KEY } from "../../lib/storage/keys.ts";
import type { AuthTokenAnswer } from "@quorix/protocol";
import { AccountCard } from "../../components/site-page.tsx";
import { LabeledInput } from "../../components/labeled-input.tsx";
import { ErrorLine } from "../../components/error-line.tsx";
import { CodeForm, useCodeSignIn } from "../../components/code-sign-in.tsx";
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

export function LoginPage() {
  // After registration: the address filled in, the password offered first (it was just set), and
  // one line saying the address is confirmed.
  const [signedUp] = useState(takeSignedUpEmail);
  const [method, setMethod] = useState<Method>(signedUp ? "password" : "code");
  const [email, setEmail] = useState(signedUp);
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const [welcome, setWelcome] = useState(signedUp !== "");
  // Sent here because the service ended the session: one line says so, and signing in returns to
  // the workspace, which brings back the draft, the open chat and the open panel.
  const [sessionEnded] = useState(takeSessionEnded);
  const endedLine = sessionEnded ? <p class="account-notice" role="status">{t("chatSessionEnded")}</p> : null;
  // Busy stays on while the workspace loads.
  const byCode = useCodeSignIn((token) => {
    setToken(token);
    goToWorkspace();
  });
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

  function requestCode(event: Event): void {
    event.preventDefault();
    if (email.trim() === "") return;
    if (!fieldsReady(event.currentTarget as HTMLFormElement, false)) return;
    void byCode.request(email);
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
    byCode.clearError();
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
              byCode.changeEmail();
            })}
          >
            {t("byCode")}
          </button>
        </p>
        {noAccount}
      </AccountCard>
    );
  }

  if (byCode.step === "email") {
    return (
      <AccountCard title={t("codeTitle")}>
        {endedLine}
        <ErrorLine text={byCode.error} />
        <form onSubmit={requestCode} noValidate>
          {emailField(true)}
          <button type="submit" class="btn btn-primary btn-block" disabled={byCode.busy}>
            {byCode.busy ? "..." : t("sendCode")}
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
      <CodeForm store={byCode} email={email} look="page" />
    </AccountCard>
  );
}
