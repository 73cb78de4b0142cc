/**
 * The e-mail code and password forms of the in-workspace sign-in. They send what the "/login"
 * page sends; the difference is that success hands the token to the shell instead of loading
 * another page.
 */
import type { AuthTokenAnswer } from "@quorix/protocol";
import { useState } from "preact/hooks";
import { api } from "../../../lib/api.ts";
import { errorText } from "../../../lib/error-message.ts";
import { t } from "../../../lib/i18n/index.ts";
import { CodeForm, useCodeSignIn } from "../../../components/code-sign-in.tsx";
import { ErrorLine } from "../../../components/error-line.tsx";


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
  const store = useCodeSignIn(props.onToken);
  if (store.step === "code") return <CodeForm store={store} email={props.email} look="panel" />;
  return (
    <form
      class="ws-signin-form"
      onSubmit={(event) => {
        event.preventDefault();
        void store.request(props.email);
      }}
    >
      <ErrorLine text={store.error} />
      <EmailField email={props.email} setEmail={props.setEmail} />
      <button type="submit" class="btn btn-primary btn-block" disabled={store.busy}>
        {store.busy ? "..." : t("sendCode")}
      </button>
      <p class="ws-hint">{t("noPasswordNeeded")}</p>
      <button type="button" class="link-button" onClick={props.onSwitch}>
        {t("byPassword")}
      </button>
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
