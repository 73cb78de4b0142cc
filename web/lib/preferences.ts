/**
 * Reports the interface preferences (locale, theme, accent) to the user's record on the service.
 *
 * The preference is already stored and applied when this runs, so the report is best effort:
 * its answer and any failure are ignored. It goes straight to `fetch` rather than through
 * `apiRequest` because a refused report must never end the session or navigate the page, and
 * it carries "Bearer " with whatever token is stored at that moment, the empty one included.
 */
import { API_BASE, getToken } from "./api.ts";

export type PreferenceUpdate = { locale: string } | { theme: string; accent: string };

export function sendPreferenceUpdate(update: PreferenceUpdate): void {
  try {
    fetch(API_BASE + "/auth/me", {
      method: "PATCH",
      headers: { "Content-Type": "application/json", Authorization: "Bearer " + getToken() },
      body: JSON.stringify(update),
    }).catch(() => {
      // Offline or refused: the preference still holds on this device.
    });
  } catch {
    // A platform without fetch cannot report; nothing else depends on it.
  }
}
