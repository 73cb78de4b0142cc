/**
 * Opening addresses outside the application: the host hands them to the system browser; in a
 * browser, or when the host cannot, the page itself goes there.
 */
import { getBridge, invokeHost } from "../desktop.ts";

/**
 * Only web and mail addresses, or pages of this site's own scheme, may be opened. Navigating the page to
 * a "javascript:" or "data:" address would run it as this page's script, and addresses come
 * from model output and server answers.
 */
function isOpenable(url: string): boolean {
  try {
    const target = new URL(url, window.location.href);
    // The scheme, not the origin: the host's private scheme has an opaque origin ("null"),
    // which a "javascript:" address shares.
    return ["http:", "https:", "mailto:", window.location.protocol].includes(target.protocol);
  } catch {
    return false;
  }
}

export async function openExternal(url: string): Promise<void> {
  if (!isOpenable(url)) {
    console.warn("[quorix] refusing to open an address that is not http, https or mailto");
    return;
  }
  if (getBridge()) {
    try {
      await invokeHost("open_external", { url });
      return;
    } catch (err) {
      console.warn("[quorix] open_external failed, falling back to in-app navigation:", err);
    }
  }
  window.location.assign(url);
}
