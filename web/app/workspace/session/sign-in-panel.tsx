/**
 * The desktop's in-workspace sign-in: the device flow first (approve this device on the website
 * in the system browser), then an e-mailed code or a password. The page never changes: success
 * stores the token and tells the shell, which carries on where it is.
 */
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { setToken, takeSessionEnded } from "../../../lib/api.ts";
import { openExternal } from "../../../lib/agent.ts";
import { t } from "../../../lib/i18n/index.ts";
import { LogoMark } from "../../../components/logo.tsx";
import { createDeviceFlow, formatTimeLeft } from "./device-flow.ts";
import { CodeSignIn, PasswordSignIn } from "./sign-in-forms.tsx";
import { errorText } from "../../../lib/error-message.ts";
import "./sign-in-panel.css";

type Mode = "device" | "code" | "password";

function DeviceSignIn(props: { onToken: (token: string) => void; onMode: (mode: Mode) => void }) {
  // The flow lives as long as the device view; it calls the newest token handler.
  const onToken = useRef(props.onToken);
  onToken.current = props.onToken;
  const flow = useMemo(() => createDeviceFlow((token) => onToken.current(token), { describe: errorText }), []);
  useEffect(() => {
    void flow.start();
    return flow.stop;
  }, [flow]);
  const state = flow.state.value;
  const grant = flow.grant.value;
  const left = flow.secondsLeft.value;
  return (
    <div class="ws-signin-device">
      {state === "starting" && <p class="ws-device-wait">...</p>}
      {state === "error" && (
        <>
          <p class="error-line" role="alert">
            {flow.errorText.value}
          </p>
          <button type="button" class="btn btn-block" onClick={() => void flow.start()}>
            {t("deviceTryAgain")}
          </button>
        </>
      )}
      {state === "waiting" && grant && (
        <>
          <div class="ws-device-code" aria-label={t("deviceCodeLabel")}>
            {grant.userCode}
          </div>
          <p class="ws-hint">{t("deviceMatchHint")}</p>
          <button type="button" class="btn btn-primary btn-block" onClick={() => void openExternal(grant.verifyUrl)}>
            {t("deviceOpenSite")}
          </button>
          <p class="ws-device-wait" role="status">
            {t("deviceWaiting")}
            {left > 0 ? " · " + formatTimeLeft(left) : ""}
          </p>
        </>
      )}
      {(state === "denied" || state === "expired") && (
        <>
          <p class="error-line" role="alert">
            {t(state === "denied" ? "deviceDenied" : "deviceExpired")}
          </p>
          <button type="button" class="btn btn-block" onClick={() => void flow.start()}>
            {t("deviceTryAgain")}
          </button>
        </>
      )}
      <div class="ws-signin-links">
        <button type="button" class="link-button" onClick={() => props.onMode("code")}>
          {t("byCode")}
        </button>
        <button type="button" class="link-button" onClick={() => props.onMode("password")}>
          {t("byPassword")}
        </button>
      </div>
    </div>
  );
}

export interface SignInPanelProps {
  /** Called once the token is stored. */
  onSignedIn: () => void;
  /** Dismisses the panel; without it the panel cannot be closed. */
  onClose?: () => void;
}

export function SignInPanel(props: SignInPanelProps) {
  const [mode, setMode] = useState<Mode>("device");
  const [email, setEmail] = useState("");
  // Read once: the reason belongs to this appearance of the panel, not to the next one.
  const [sessionEnded] = useState(() => takeSessionEnded());
  const onToken = (token: string) => {
    setToken(token);
    props.onSignedIn();
  };
  return (
    <div
      class="ws-signin-layer"
      onClick={(event) => {
        if (event.target === event.currentTarget) props.onClose?.();
      }}
    >
      <section class="ws-signin-card" role="dialog" aria-modal="true" aria-labelledby="ws-signin-title">
        <LogoMark size={44} />
        <h1 id="ws-signin-title" class="ws-signin-title">
          {t("loginRequired")}
        </h1>
        {sessionEnded && <p class="ws-hint" role="status">{t("chatSessionEnded")}</p>}
        {mode === "device" && <DeviceSignIn onToken={onToken} onMode={setMode} />}
        {mode === "code" && <CodeSignIn email={email} setEmail={setEmail} onToken={onToken} onSwitch={() => setMode("password")} />}
        {mode === "password" && (
          <PasswordSignIn email={email} setEmail={setEmail} onToken={onToken} onSwitch={() => setMode("code")} />
        )}
        {mode !== "device" && (
          <div class="ws-signin-links">
            <button type="button" class="link-button" onClick={() => setMode("device")}>
              {t("chatSignInByDevice")}
            </button>
          </div>
        )}
        {props.onClose && (
          <button type="button" class="btn btn-block ws-signin-cancel" onClick={props.onClose}>
            {t("cancel")}
          </button>
        )}
      </section>
    </div>
  );
}

/** After the panel was dismissed: one button that brings it back. */
export function SignInButtonScreen(props: { onOpen: () => void }) {
  return (
    <div class="ws-signin-layer">
      <section class="ws-signin-card">
        <LogoMark size={44} />
        <p class="ws-hint">{t("wsSignInScreenHint")}</p>
        <button type="button" class="btn btn-primary btn-block" onClick={props.onOpen}>
          {t("signInBtn")}
        </button>
      </section>
    </div>
  );
}
