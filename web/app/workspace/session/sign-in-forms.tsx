/**
 * The e-mail code and password forms of the in-workspace sign-in. They send what the "/login"
 * page sends; the difference is that success hands the token to the shell instead of loading
 * another page.
 */
import type { AuthTokenAnswer } from "@quorix/protocol";
import { useEffect, useRef, useState } from "preact/hooks";
import { ApiError, api } from "../../../lib/api.ts";
import { errorText } from "../../../lib/error-message.ts";
import { locale, t } from "../../../lib/i18n/index.ts";
import { CODE_LENGTH, RESEND_SECONDS, codeDigits } from "../../../lib/sign-in-code.ts";
import { ErrorLine } from "../../../components/error-line.tsx";
import { useCountdown } from "../../../components/use-countdown.ts";


interface FormProps {
  email: string;
  setEmail: (email: string) => void;
  onToken: (token: string) => void;
  /** Switches the panel to the other form, or to the device flow. */
  onSwitch: () => void;
}

function EmailField(props: { email: string; setEmail: (email: string) => void }) {
  return (
    <input
      class="ws-input"
      type="email"
      name="email"
      autocomplete="email"
      required
      autoFocus
      aria-label={t("email")}
      placeholder={t("email")}
      value={props.email}
      onInput={(e) => props.setEmail(e.currentTarget.value)}
    />
  );
}

export function CodeSignIn(props: FormProps) {
  const [step, setStep] = useState<"email" | "code">("email");
  const [code, setCode] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const [info, setInfo] = useState("");
  const [countdown, startCountdown] = useCountdown();
  const codeField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (step === "code") codeField.current?.focus();
  }, [step]);

  async function request(event: Event): Promise<void> {
    event.preventDefault();
    if (busy || props.email.trim() === "") return;
    setBusy(true);
    setError("");
    setInfo("");
    try {
      await api.post("/auth/code/request", { email: props.email.trim(), locale: locale.value });
      setStep("code");
      setCode("");
      startCountdown(RESEND_SECONDS);
      setInfo(t("codeSent"));
    } catch (err) {
      setError(errorText(err));
    } finally {
      setBusy(false);
    }
  }

  async function verify(event: Event): Promise<void> {
    event.preventDefault();
    if (busy || code.length !== CODE_LENGTH) return;
    setBusy(true);
    setError("");
    try {
      const answer = await api.post<AuthTokenAnswer>("/auth/code/verify", { email: props.email.trim(), code: code.trim() });
      // Busy stays on: the panel goes away as the shell takes over.
      props.onToken(answer.access_token);
    } catch (err) {
      setError(errorText(err));
      setBusy(false);
    }
  }

  async function resend(): Promise<void> {
    setBusy(true);
    setError("");
    setInfo("");
    try {
      await api.post("/auth/resend-code", { email: props.email.trim(), locale: locale.value });
      setCode("");
      startCountdown(RESEND_SECONDS);
      setInfo(t("codeSent"));
    } catch (err) {
      // Too early is not a failure: the countdown says when to try again.
      if (err instanceof ApiError && (err.retryAfter ?? 0) > 0) startCountdown(err.retryAfter!);
      else setError(errorText(err));
    } finally {
      setBusy(false);
    }
  }

  if (step === "email") {
    return (
      <form class="ws-signin-form" onSubmit={request}>
        <ErrorLine text={error} />
        <EmailField email={props.email} setEmail={props.setEmail} />
        <button type="submit" class="btn btn-primary btn-block" disabled={busy}>
          {busy ? "..." : t("sendCode")}
        </button>
        <p class="ws-hint">{t("noPasswordNeeded")}</p>
        <button type="button" class="link-button" onClick={props.onSwitch}>
          {t("byPassword")}
        </button>
      </form>
    );
  }
  return (
    <form class="ws-signin-form" onSubmit={verify}>
      <p class="ws-hint ws-signin-sent">
        {props.email.trim()} · {info || t("codeSent")}
      </p>
      <ErrorLine text={error} />
      <input
        ref={codeField}
        class="ws-input ws-code-input"
        name="code"
        inputMode="numeric"
        autocomplete="one-time-code"
        maxLength={CODE_LENGTH}
        required
        aria-label={t("codePlaceholder")}
        placeholder={t("codePlaceholder")}
        value={code}
        onInput={(e) => {
          const digits = codeDigits(e.currentTarget.value);
          // Written back at once so a typed letter never shows.
          e.currentTarget.value = digits;
          setCode(digits);
        }}
      />
      <button type="submit" class="btn btn-primary btn-block" disabled={busy || code.length !== CODE_LENGTH}>
        {t("signInBtn")}
      </button>
      <button
        type="button"
        class="link-button"
        onClick={() => {
          setStep("email");
          setError("");
        }}
      >
        {t("changeEmail")}
      </button>
      {countdown > 0 ? (
        <span class="ws-hint">
          {t("resendCode")} · {countdown} {t("secShort")}
        </span>
      ) : (
        <button type="button" class="link-button" disabled={busy} onClick={() => void resend()}>
          {t("resendCode")}
        </button>
      )}
    </form>
  );
}

export function PasswordSignIn(props: FormProps) {
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");

  async function submit(event: Event): Promise<void> {
    event.preventDefault();
    if (busy) return;
    setBusy(true);
    setError("");
    try {
      const answer = await api.post<AuthTokenAnswer>("/auth/login", { email: props.email, password });
      props.onToken(answer.access_token);
    } catch (err) {
      setError(errorText(err));
    } finally {
      setBusy(false);
    }
  }

  return (
    <form class="ws-signin-form" onSubmit={submit}>
      <ErrorLine text={error} />
      <EmailField email={props.email} setEmail={props.setEmail} />
      <input
        class="ws-input"
        type="password"
        name="password"
        autocomplete="current-password"
        required
        minLength={8}
        aria-label={t("password")}
        placeholder={t("password")}
        value={password}
        onInput={(e) => setPassword(e.currentTarget.value)}
      />
      <button type="submit" class="btn btn-primary btn-block" disabled={busy}>
        {busy ? "..." : t("signInBtn")}
      </button>
      <button type="button" class="link-button" onClick={props.onSwitch}>
        {t("byCode")}
      </button>
    </form>
  );
}
