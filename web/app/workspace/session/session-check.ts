/**
 * Whether the user may work. The desktop asks the service (GET `/auth/me`), since a stored token
 * may have expired while the application was closed; the browser trusts a stored token and lets
 * the first rejected request end the session (the service client does that for every page).
 */
import type { AuthMe } from "@quorix/protocol";
import { ApiError, api, getToken } from "../../../lib/api.ts";

/** Where the session stands: being checked, usable, ended (sign in again), or unknown (the service did not answer). */
export type SessionState = "checking" | "valid" | "invalid" | "error";

export interface SessionCheckResult {
  session: Exclude<SessionState, "checking">;
  user: Partial<AuthMe> | null;
}

export async function checkSession(desktop: boolean): Promise<SessionCheckResult> {
  if (getToken() === "") return { session: "invalid", user: null };
  if (!desktop) return { session: "valid", user: null };
  try {
    const user = await api.get<Partial<AuthMe>>("/auth/me");
    return { session: "valid", user: user !== null && typeof user === "object" ? user : null };
  } catch (error) {
    const status = error instanceof ApiError ? error.status : undefined;
    return { session: status === 401 || status === 403 ? "invalid" : "error", user: null };
  }
}
