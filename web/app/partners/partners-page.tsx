/** "/partners": the user's invite link, bonus balance and how the programme works. */
import { Gift } from "lucide-preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { api, getToken } from "../../lib/api.ts";
import { t, type DictKey } from "../../lib/i18n/index.ts";
import { formatNumber } from "../../lib/format.ts";
import "./partners.css";

/** GET `/referrals/me`; server data, so every field is checked before use. */
interface PartnerRecord {
  link?: unknown;
  credits?: unknown;
  invited_registered?: unknown;
  invited_paid?: unknown;
}

export const COPIED_MS = 2000;

const HOW: readonly DictKey[] = ["partnerHow1", "partnerHow2", "partnerHow3", "partnerHow4"];

const count = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);

/**
 * Puts the text on the clipboard; when the clipboard refuses (no permission, an older web
 * view), copies the selected field with the document's copy command instead.
 */
export async function copyWithFallback(text: string, field: HTMLInputElement | null): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    if (!field) return false;
    field.focus();
    field.select();
    try {
      return document.execCommand("copy");
    } catch {
      return false;
    }
  }
}

export function PartnersPage() {
  const [record, setRecord] = useState<PartnerRecord | null>(null);
  const [failed, setFailed] = useState(false);
  const [copied, setCopied] = useState(false);
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (getToken() === "") {
      window.location.assign("/login");
      return;
    }
    let live = true;
    api.get<PartnerRecord>("/referrals/me").then(
      (answer) => live && setRecord(answer),
      () => live && setFailed(true),
    );
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);

  const link = typeof record?.link === "string" ? record.link : "";
  const credits = count(record?.credits);
  const paid = count(record?.invited_paid);

  return (
    <section class="partners">
      <h1>{t("partnerTitle")}</h1>
      <p class="muted">{t("partnerSub")}</p>
      {failed ? <p class="error-line">{t("partnerLoadError")}</p> : null}
      {record ? (
        <>
          <div class="partner-card">
            <label class="field" for="partner-link">
              {t("partnerLinkLabel")}
            </label>
            <div class="partner-link-row">
              <input
                id="partner-link"
                ref={field}
                class="input partner-link"
                readOnly
                value={link}
                onFocus={(e) => e.currentTarget.select()}
              />
              <button
                type="button"
                class="btn btn-primary"
                onClick={async () => {
                  // The button confirms as soon as either way of copying worked.
                  if (await copyWithFallback(link, field.current)) setCopied(true);
                }}
              >
                {t(copied ? "partnerCopied" : "partnerCopy")}
              </button>
            </div>
          </div>
          <div class="partner-figures">
            <div class="partner-figure">
              <b class="partner-credits">{formatNumber(credits)}</b>
              <span>{t("partnerCredits") + ", ₽"}</span>
            </div>
            <div class="partner-figure">
              <b>{formatNumber(count(record.invited_registered) + paid)}</b>
              <span>{t("partnerInvited")}</span>
            </div>
            <div class="partner-figure">
              <b>{formatNumber(paid)}</b>
              <span>{t("partnerPaidCount")}</span>
            </div>
          </div>
          <div class="partner-card">
            <h2>{t("partnerHowTitle")}</h2>
            {HOW.map((key, index) => (
              <p key={key}>{`${index + 1}. ${t(key)}`}</p>
            ))}
          </div>
          {credits > 0 ? (
            <a class="btn btn-primary" href="/#pricing">
              <Gift size={18} aria-hidden="true" />
              {t("partnerSpend")}
            </a>
          ) : null}
        </>
      ) : null}
    </section>
  );
}
