/**
 * Signing in with an e-mailed code, as one store and one form for the "/login" page and the
 * workspace's sign-in panel: ask for a code, type it (digits only, six of them), send it, and ask
 * for another once the countdown allows. The two places differ only in their look and in what the
 * token leads to (the workspace page, or the shell carrying on).
 */
import type { AuthTokenAnswer } from "@quorix/protocol";
import { useEffect, useRef, useState } from "preact/hooks";
import { ApiError, api } from "../lib/api.ts";
import { errorText } from "../lib/error-message.ts";
import { locale, t } from "../lib/i18n/index.ts";
import { CODE_LENGTH, RESEND_SECONDS, codeDigits } from "../lib/sign-in-code.ts";
import { ErrorLine } from "./error-line.tsx";
import { useCountdown } from "./use-countdown.ts";

export type CodeStep = "email" | "code";

export function useCodeSignIn(onToken: (token: string) => void) {
  const [step, setStep] = useState<CodeStep>("email");
  const [code, setCode] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const [notice, setNotice] = useState("");
  const [countdown, startCountdown] = useCountdown();

  /** Asks for a code for the address; on success the code step opens with the countdown running. */
  async function request(email: string): Promise<void> {
    if (busy || email.trim() === "") return;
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

  async function verify(email: string): Promise<void> {
    if (busy || code.length !== CODE_LENGTH) return;
    setBusy(true);
    setError("");
    try {
      const answer = await api.post<AuthTokenAnswer>("/auth/code/verify", { email: email.trim(), code: code.trim() });
      // Busy stays on: what the token leads to takes over from here.
      onToken(answer.access_token);
    } catch (err) {
      setError(errorText(err));
      setBusy(false);
    }
  }

  async function resend(email: string): Promise<void> {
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

  return {
    step,
    code,
    busy,
    error,
    notice,
    countdown,
    request,
    verify,
    resend,
    /** Only digits, at most six: anything else typed is dropped at once. */
    typeCode: (input: string): string => {
      const digits = codeDigits(input);
      setCode(digits);
      return digits;
    },
    /** Back to the address, leaving the step's error behind. */
    changeEmail: () => {
      setStep("email");
      setError("");
    },
    clearError: () => setError(""),
  };
}

export type CodeSignInStore = ReturnType<typeof useCodeSignIn>;

/** The two looks: the site's account card, or the workspace's sign-in card. */
type Look = "page" | "panel";

const LOOKS = {
  page: { hint: "account-hint", input: "input input-code", wait: "resend-wait" },
  panel: { hint: "ws-hint ws-signin-sent", input: "ws-input ws-code-input", wait: "ws-hint" },
} as const;

/** The code step: where the code went, the code field, and the change-address and resend links. */
export function CodeForm(props: { store: CodeSignInStore; email: string; look: Look }) {
  const { store, email, look } = props;
  const classes = LOOKS[look];
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);

  const hint = (
    <p class={classes.hint}>
      {email.trim()} · {store.notice || t("codeSent")}
    </p>
  );
  const input = (
    <input
      ref={field}
      class={classes.input}
      name="code"
      inputMode="numeric"
      autocomplete="one-time-code"
      maxLength={CODE_LENGTH}
      aria-label={t("codePlaceholder")}
      placeholder={t("codePlaceholder")}
      value={store.code}
      onInput={(e) => {
        // Written back at once: when the filtered text equals the state, no redraw would undo the typed junk.
        e.currentTarget.value = store.typeCode(e.currentTarget.value);
      }}
    />
  );
  const submit = (
    <button type="submit" class="btn btn-primary btn-block" disabled={store.busy || store.code.length !== CODE_LENGTH}>
      {look === "page" && store.busy ? "..." : t("signInBtn")}
    </button>
  );
  const links = (
    <>
      <button type="button" class="link-button" onClick={store.changeEmail}>
        {t("changeEmail")}
      </button>
      {store.countdown > 0 ? (
        <span class={classes.wait}>{`${t("resendCode")} · ${store.countdown} ${t("secShort")}`}</span>
      ) : (
        <button type="button" class="link-button" disabled={store.busy} onClick={() => void store.resend(email)}>
          {t("resendCode")}
        </button>
      )}
    </>
  );
  const onSubmit = (event: Event) => {
    event.preventDefault();
    void store.verify(email);
  };

  if (look === "panel") {
    return (
      <form class="ws-signin-form" onSubmit={onSubmit}>
        {hint}
        <ErrorLine text={store.error} />
        {input}
        {submit}
        {links}
      </form>
    );
  }
  return (
    <>
      {hint}
      <ErrorLine text={store.error} />
      <form onSubmit={onSubmit}>
        {input}
        {submit}
      </form>
      <p class="account-links">{links}</p>
    </>
  );
}
