/**
 * The landing page's two e-mail forms: the free PDF (downloaded at once on success) and the
 * daily idea by e-mail. Both check the address locally first and map the service's refusals to
 * their own texts.
 */
import { Check } from "lucide-preact";
import { useState } from "preact/hooks";
import { ApiError, api } from "../../lib/api.ts";
import { isValidEmail } from "../../lib/email-rule.ts";
import { locale, t, type DictKey } from "../../lib/i18n/index.ts";
import { webAddress } from "../../lib/safe-url.ts";
import { useMounted } from "../../components/use-mounted.ts";

export const LEAD_FILE_NAME = "lead-magnet-ideas.pdf";

/** Saves a file from an address under a given name, the way a download link does. */
function download(href: string): void {
  const link = document.createElement("a");
  link.href = href;
  link.download = LEAD_FILE_NAME;
  link.rel = "noopener";
  document.body.append(link);
  link.click();
  link.remove();
}

export function LeadForm() {
  const [email, setEmail] = useState("");
  const [sending, setSending] = useState(false);
  const [error, setError] = useState(false);
  const [fileHref, setFileHref] = useState<string | null>(null);
  const mounted = useMounted();

  async function submit(event: Event): Promise<void> {
    event.preventDefault();
    setError(false);
    if (!isValidEmail(email)) {
      setError(true);
      return;
    }
    setSending(true);
    try {
      const answer = await api.post<{ download_url?: unknown }>("/lead-magnet", { email: email.trim() });
      const href = webAddress(answer.download_url, window.location.href);
      if (!href) throw new Error("no usable download address");
      download(href);
      setFileHref(href);
    } catch {
      setError(true);
    } finally {
      setSending(false);
    }
  }

  return (
    <section class="lead reveal" id="lead">
      <div class="lead-box">
        <h2>{t("leadTitle")}</h2>
        <p class="section-sub">{t("leadSub")}</p>
        {fileHref ? (
          <div class="form-done">
            <p class="status-ok">
              <Check size={16} aria-hidden="true" />
              {t("leadSuccess")}
            </p>
            <a class="btn btn-primary" href={fileHref} download={LEAD_FILE_NAME}>
              {t("leadDownload")}
            </a>
          </div>
        ) : (
          <form class="inline-form" onSubmit={submit} noValidate>
            <EmailInput value={email} onValue={setEmail} />
            <button type="submit" class="btn btn-primary" disabled={sending || !mounted}>
              {sending ? t("leadSending") : t("leadBtn")}
            </button>
          </form>
        )}
        {error && !fileHref ? <p class="error-line">{t("leadError")}</p> : null}
      </div>
    </section>
  );
}

/** The address field both landing forms share. */
function EmailInput({ value, onValue }: { value: string; onValue: (value: string) => void }) {
  return (
    <input
      class="input"
      type="email"
      name="email"
      autocomplete="email"
      aria-label={t("email")}
      placeholder="you@example.com"
      value={value}
      onInput={(e) => onValue(e.currentTarget.value)}
    />
  );
}

/** The text a refused daily-idea request shows. */
export function ideaErrorKey(error: unknown): DictKey {
  const status = error instanceof ApiError ? error.status : undefined;
  const message = error instanceof Error ? error.message : "";
  if (status === 429) return message === "already_sent_today" ? "ideaErrAlready" : "errRateLimited";
  if (status === 400 || message === "invalid_email") return "ideaErrEmail";
  return "ideaErrGeneric";
}

export function IdeaMailForm() {
  const [email, setEmail] = useState("");
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<DictKey | null>(null);
  const [sent, setSent] = useState(false);
  const mounted = useMounted();

  async function submit(event: Event): Promise<void> {
    event.preventDefault();
    setError(null);
    if (!isValidEmail(email)) {
      setError("ideaErrEmail");
      return;
    }
    setSending(true);
    try {
      await api.post("/ideas/send", { email: email.trim(), language: locale.value });
      setSent(true);
    } catch (err) {
      setError(ideaErrorKey(err));
    } finally {
      setSending(false);
    }
  }

  return (
    <section class="idea-mail reveal" id="idea-mail">
      <div class="lead-box">
        <h2>{t("ideaTitle")}</h2>
        <p class="section-sub">{t("ideaSub")}</p>
        {sent ? (
          <p class="status-ok">
            <Check size={16} aria-hidden="true" />
            {t("ideaSent")}
          </p>
        ) : (
          <form class="inline-form" onSubmit={submit} noValidate>
            <EmailInput value={email} onValue={setEmail} />
            <button type="submit" class="btn btn-primary" disabled={sending || !mounted}>
              {sending ? (
                <>
                  <span class="spinner" aria-hidden="true" />
                  {t("ideaSending")}
                </>
              ) : (
                t("ideaBtn")
              )}
            </button>
          </form>
        )}
        {error ? <p class="error-line">{t(error)}</p> : null}
      </div>
    </section>
  );
}
