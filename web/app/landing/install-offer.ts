/**
 * The browser's own "install this site" offer. Chromium announces it once with an event that
 * must be kept (and its default banner suppressed) to be shown later from our button; it can be
 * shown only once, so it is forgotten after use.
 */
import { signal } from "@preact/signals";

interface InstallPromptEvent extends Event {
  prompt(): Promise<unknown>;
}

export const installOffer = signal<InstallPromptEvent | null>(null);
export const installed = signal(false);

/** Starts listening; called by the landing page's entry before the page is drawn. */
export function listenForInstallOffer(): void {
  window.addEventListener("beforeinstallprompt", (event) => {
    event.preventDefault();
    installOffer.value = event as InstallPromptEvent;
  });
  window.addEventListener("appinstalled", () => {
    installed.value = true;
    installOffer.value = null;
  });
}

/** Shows the browser's offer, once. */
export function showInstallOffer(): void {
  const offer = installOffer.peek();
  installOffer.value = null;
  offer?.prompt().catch(() => {
    // Dismissed or refused by the browser; the hints remain.
  });
}

/** Whether the site runs as an installed application right now. */
export function runsInstalled(): boolean {
  try {
    if (matchMedia("(display-mode: standalone)").matches) return true;
  } catch {
    // No media queries: not installed as far as we can tell.
  }
  return (navigator as Navigator & { standalone?: boolean }).standalone === true;
}

export type Platform = "windows" | "macos" | "linux" | "android" | "ios";

/**
 * Whether one click can install for the chosen platform on this device: a held offer, and
 * either a desktop platform on a device that is not a phone or tablet, or Android on Android.
 */
export function canInstallAtOnce(platform: Platform, userAgent: string, offerHeld: boolean): boolean {
  if (!offerHeld) return false;
  const android = /Android/i.test(userAgent);
  const apple = /iPhone|iPad|iPod/i.test(userAgent);
  if (platform === "android") return android;
  if (platform === "ios") return false;
  return !android && !apple;
}

/** Where the Windows installer is published. */
export const WINDOWS_INSTALLER_PATH = "/downloads/quorix-windows.exe";

/**
 * Whether a release file is published: a HEAD request, so nothing is downloaded. A service that
 * does not answer HEAD (405) is given the benefit of the doubt; a missing file (404) or no answer
 * at all is "not published".
 */
export async function releasePublished(url: string): Promise<boolean> {
  try {
    const response = await fetch(url, { method: "HEAD", cache: "no-store" });
    return response.ok || response.status === 405;
  } catch {
    return false;
  }
}
