/**
 * What the user sees when something fails while drawing: the error card in place of a failed
 * page, and the bare fallback when the frame itself cannot draw. Both offer a reload, which is
 * the one action that reliably brings a static page back.
 */
import { t } from "../lib/i18n/index.ts";
import "./error-card.css";

/** Errors may carry a short digest that identifies them in logs without exposing details. */
export function errorDigest(error: unknown): string | null {
  if (error && typeof error === "object" && "digest" in error) {
    const digest = (error as { digest?: unknown }).digest;
    if (typeof digest === "string" && digest !== "") return digest;
  }
  return null;
}

export function ErrorCard(props: { error: unknown }) {
  const digest = errorDigest(props.error);
  return (
    <div class="error-card-wrap">
      <div class="error-card" role="alert">
        <h2>{t("errorCardHeading")}</h2>
        <p>{t("errorCardText")}</p>
        {digest ? <code class="error-card-digest">{digest}</code> : null}
        <button type="button" onClick={() => location.reload()}>
          {t("errorCardReload")}
        </button>
      </div>
    </div>
  );
}

/**
 * The bare page shown when the frame itself failed. Built with plain DOM calls and inline
 * styles, because neither the component library nor the style sheet can be trusted then.
 */
export function showBareFallback(doc: Document = document): void {
  const body = doc.body;
  if (!body) return;
  body.replaceChildren();
  body.setAttribute(
    "style",
    "margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;background:#060a12;color:#f5f5fa;font-family:system-ui,sans-serif",
  );
  const box = doc.createElement("div");
  box.setAttribute("role", "alert");
  box.setAttribute("style", "max-width:360px;padding:24px;text-align:center");
  const heading = doc.createElement("h2");
  heading.textContent = t("errorCardHeading");
  const text = doc.createElement("p");
  text.textContent = t("errorCardText");
  const button = doc.createElement("button");
  button.type = "button";
  button.textContent = t("errorCardReload");
  button.setAttribute(
    "style",
    "width:100%;padding:12px;border:0;border-radius:12px;background:#ff7a1a;color:#fff;font:inherit;font-weight:600;cursor:pointer",
  );
  button.addEventListener("click", () => doc.defaultView?.location.reload());
  box.append(heading, text, button);
  body.append(box);
}
