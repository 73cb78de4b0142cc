/**
 * Keeps a limits answer fresh while the dock is shown: asked at once and every minute. A failed
 * request keeps the last answer, so a short outage does not blank the dock.
 */
import { useEffect, useState } from "preact/hooks";
import { api } from "../../../../lib/api.ts";
import { connection } from "../../../../lib/connection.ts";
import type { DockLimits } from "./dock-figures.ts";

export const LIMITS_REFRESH_MS = 60_000;

export function useLimitsPoll(): DockLimits | null {
  const [info, setInfo] = useState<DockLimits | null>(null);
  useEffect(() => {
    let live = true;
    const load = () => {
      api.get<unknown>("/limits/me").then(
        (answer) => {
          if (live && answer !== null && typeof answer === "object") setInfo(answer as DockLimits);
        },
        () => undefined,
      );
    };
    load();
    const timer = setInterval(load, LIMITS_REFRESH_MS);
    // After an outage the figures are asked for at once rather than up to a minute later.
    const stopReconnect = connection.onReconnect(load);
    return () => {
      live = false;
      clearInterval(timer);
      stopReconnect();
    };
  }, []);
  return info;
}
