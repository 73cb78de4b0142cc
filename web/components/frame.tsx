/**
 * The frame every page is mounted in. In document order it holds: the theme service around the
 * locale service, which hold the page (behind an error card) and the notification region; then
 * the service-worker registration; then, inside the desktop host only, the update prompt.
 *
 * The two inline head scripts (landing redirect, style-sheet repair) run before all of this;
 * they are built from `head-*.entry.ts` into every page's head.
 */
import { render, type ComponentChildren } from "preact";
import { useEffect } from "preact/hooks";
import { isDesktop } from "../lib/desktop.ts";
import { ErrorBoundary } from "./error-boundary.tsx";
import { ErrorCard, showBareFallback } from "./error-card.tsx";
import { LocaleService, ThemeService } from "./services.tsx";
import { ToastRegion } from "./toast-region.tsx";
import { UpdatePrompt } from "./update-prompt.tsx";
import "./theme.css";

/** Replaces the whole body once the frame itself has failed. */
function BareFallback() {
  useEffect(() => showBareFallback(), []);
  return null;
}

export function Frame(props: { children?: ComponentChildren }) {
  return (
    <ErrorBoundary fallback={() => <BareFallback />}>
      <ThemeService>
        <LocaleService>
          <ErrorBoundary fallback={(error) => <ErrorCard error={error} />}>{props.children}</ErrorBoundary>
          <ToastRegion />
        </LocaleService>
      </ThemeService>
    </ErrorBoundary>
  );
}

/** Registers the offline cache of static files; where that is unsupported or refused, nothing changes. */
export function registerServiceWorker(): void {
  try {
    if (typeof navigator === "undefined" || !("serviceWorker" in navigator)) return;
    navigator.serviceWorker.register("/sw.js").catch(() => {
      // Unsupported scheme, private mode, or a refused script: the site works without it.
    });
  } catch {
    // Same as a refused registration.
  }
}

function mountUpdatePrompt(doc: Document): void {
  const host = doc.createElement("div");
  host.id = "quorix-update";
  doc.body.append(host);
  render(<UpdatePrompt />, host);
}

/** Mounts a page into the frame. Every route's entry calls this once with its page. */
export function mountPage(page: () => ComponentChildren): void {
  // A component, so that errors thrown while building the page reach the error card.
  const Page = () => <>{page()}</>;
  try {
    const root = document.getElementById("app");
    if (!root) throw new Error("the page has no #app element");
    render(
      <Frame>
        <Page />
      </Frame>,
      root,
    );
  } catch (error) {
    console.warn("[quorix] the frame failed to start:", error);
    showBareFallback();
    return;
  }
  registerServiceWorker();
  if (isDesktop()) {
    try {
      mountUpdatePrompt(document);
    } catch (error) {
      // The page stays usable; updates can still be installed from the website.
      console.warn("[quorix] the update prompt failed to start:", error);
    }
  }
}
