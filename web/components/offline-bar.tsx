/**
 * A quiet bar at the top of the workspace while the service does not answer: it says whether
 * the network or the service is away, that the page keeps trying, and offers to try now. It never
 * blocks the page: what is on screen stays usable, and drafts stay where they are.
 */
import { useEffect } from "preact/hooks";
import { CloudOff, RefreshCw } from "lucide-preact";
import { api } from "../lib/api.ts";
import { connection as defaultConnection, type ConnectionStore } from "../lib/connection.ts";
import { t } from "../lib/i18n/index.ts";
import "./offline-bar.css";

/** The cheapest question that still tells whether the service (and the session) answers. */
const probeService = () => api.get("/auth/me");

export function OfflineBar(props: { connection?: ConnectionStore; probe?: () => Promise<unknown> }) {
  const store = props.connection ?? defaultConnection;
  const probe = props.probe ?? probeService;
  // While the bar is on the page it keeps asking, so the page notices the service's return even
  // when every poll has backed off.
  useEffect(() => store.keepProbing(probe), [store, probe]);
  const state = store.state.value;
  if (state === "online") return null;
  const message = t(state === "offline" ? "offlineNoNetwork" : "offlineReconnecting");
  return (
    <div class="offline-bar" role="status" aria-live="polite" data-state={state}>
      <CloudOff size={15} aria-hidden />
      <span class="offline-bar-text" title={message}>
        {message}
      </span>
      <button type="button" class="offline-bar-retry" title={t("offlineRetryNow")} onClick={() => void probe().catch(() => undefined)}>
        <RefreshCw size={13} aria-hidden />
        <span class="offline-bar-retry-label">{t("offlineRetryNow")}</span>
      </button>
    </div>
  );
}
