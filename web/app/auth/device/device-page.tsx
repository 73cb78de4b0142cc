/**
 * "/auth/device": signing in one device by approving it from another.
 * Without `uc` this is the device that wants a session: it shows a code and a QR image and polls
 * until the other side decides. With `uc` a signed-in person approves or denies that code.
 */
import { useEffect, useState } from "preact/hooks";
import { API_BASE, api, getToken, setToken } from "../../../lib/api.ts";
import { t } from "../../../lib/i18n/index.ts";
import { errorMessage, readableErrorText } from "../../../lib/error-message.ts";
import type { DevicePollAnswer, DeviceStartAnswer } from "@quorix/protocol";
import { AccountCard } from "../../../components/site-page.tsx";

export const DEFAULT_POLL_SECONDS = 3;
export const OPEN_WORKSPACE_DELAY_MS = 1200;

type RequestState = "idle" | "waiting" | "approved" | "denied" | "expired" | "error";
type ApproveState = "idle" | "approved" | "denied" | "expired" | "error";

function pollSeconds(start: Partial<DeviceStartAnswer>): number {
  return typeof start.interval === "number" && start.interval > 0 ? start.interval : DEFAULT_POLL_SECONDS;
}

export function RequestingView() {
  const [state, setState] = useState<RequestState>("idle");
  const [start, setStart] = useState<DeviceStartAnswer | null>(null);
  const [error, setError] = useState("");

  useEffect(() => {
    let live = true;
    api.post<DeviceStartAnswer>("/auth/device/start", {}).then(
      (answer) => {
        if (!live) return;
        setStart(answer);
        setState("waiting");
      },
      (err) => {
        if (!live) return;
        setError(readableErrorText(err));
        setState("error");
      },
    );
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    if (state !== "waiting" || !start) return;
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const schedule = () => {
      timer = setTimeout(() => void poll(), pollSeconds(start) * 1000);
    };
    const poll = async () => {
      try {
        const answer = await api.post<DevicePollAnswer>("/auth/device/poll", { device_code: start.device_code });
        if (!live) return;
        if (answer.status === "authorized" && answer.access_token) {
          setToken(answer.access_token);
          setState("approved");
          setTimeout(() => window.location.assign("/workspace"), OPEN_WORKSPACE_DELAY_MS);
          return;
        }
        if (answer.status === "denied") {
          setState("denied");
          return;
        }
      } catch (err) {
        if (!live) return;
        if (errorMessage(err).includes("device_code_expired")) {
          setState("expired");
          return;
        }
        // Anything else (a dropped connection, a "too fast") is passing: keep asking.
      }
      schedule();
    };
    schedule();
    // The service forgets the code after `expires_in`; say so instead of polling into the void.
    const expiry =
      typeof start.expires_in === "number" && start.expires_in > 0
        ? setTimeout(() => live && setState("expired"), start.expires_in * 1000)
        : undefined;
    return () => {
      live = false;
      clearTimeout(timer);
      clearTimeout(expiry);
    };
  }, [state, start]);

  return (
    <AccountCard title={t("deviceTitle")}>
      <p class="account-hint">{t("deviceHint")}</p>
      {state === "waiting" && start ? (
        <div class="device-waiting">
          <div class="mono-code" data-testid="user-code">
            {start.user_code}
          </div>
          <img
            class="qr-image"
            width={180}
            height={180}
            alt="QR"
            src={API_BASE + "/auth/device/" + encodeURIComponent(start.user_code) + "/qr.svg"}
          />
          <p>{t("deviceWaiting")}</p>
        </div>
      ) : null}
      {state === "approved" ? <p class="status-ok">{t("deviceApproved")}</p> : null}
      {state === "denied" ? <p class="error-line">{t("deviceDenied")}</p> : null}
      {state === "expired" ? <p class="error-line">{t("deviceExpired")}</p> : null}
      {state === "error" ? <p class="error-line">{error}</p> : null}
    </AccountCard>
  );
}

export function ApprovingView(props: { userCode: string }) {
  const [signedIn] = useState(() => getToken() !== "");
  const [state, setState] = useState<ApproveState>("idle");
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);

  async function decide(decision: "authorize" | "deny"): Promise<void> {
    setBusy(true);
    try {
      await api.post(`/auth/device/${encodeURIComponent(props.userCode)}/approve?decision=${decision}`, {});
      setState(decision === "authorize" ? "approved" : "denied");
    } catch (err) {
      const message = errorMessage(err);
      if (message.includes("expired")) setState("expired");
      else {
        setError(readableErrorText(err));
        setState("error");
      }
    } finally {
      setBusy(false);
    }
  }

  return (
    <AccountCard title={t("deviceTitle")}>
      <p class="account-hint">{t("deviceHint")}</p>
      {state === "idle" && signedIn ? (
        <>
          <p class="account-hint">{t("deviceCodeLabel")}</p>
          <div class="mono-code">{props.userCode}</div>
          <button type="button" class="btn btn-primary btn-block" disabled={busy} onClick={() => void decide("authorize")}>
            {t("deviceApprove")}
          </button>
          <button type="button" class="btn btn-block" disabled={busy} onClick={() => void decide("deny")}>
            {t("deviceDeny")}
          </button>
        </>
      ) : null}
      {state === "idle" && !signedIn ? (
        <>
          <p>{t("deviceLoginFirst")}</p>
          <a class="btn btn-primary btn-block" href="/login">
            {t("signInBtn")}
          </a>
        </>
      ) : null}
      {state === "approved" ? <p class="status-ok">{t("deviceDone")}</p> : null}
      {state === "denied" ? <p class="error-line">{t("deviceDenied")}</p> : null}
      {state === "expired" ? <p class="error-line">{t("deviceExpired")}</p> : null}
      {state === "error" ? <p class="error-line">{error}</p> : null}
    </AccountCard>
  );
}

export function DevicePage() {
  const [userCode] = useState(() => new URLSearchParams(window.location.search).get("uc"));
  return userCode ? <ApprovingView userCode={userCode} /> : <RequestingView />;
}
