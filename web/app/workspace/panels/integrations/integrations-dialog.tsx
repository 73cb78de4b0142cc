/**
 * The integrations dialog: three account-level JSON configurations (skills, MCP servers, RPC),
 * one tab each, edited as plain JSON. The service gives them their meaning; here they are only
 * loaded, checked for being JSON, and saved.
 */
import type { IntegrationKind, IntegrationRecord } from "@quorix/protocol";
import { useEffect, useRef, useState } from "preact/hooks";
import { api } from "../../../../lib/api.ts";
import { readableErrorText } from "../../../../lib/error-message.ts";
import { formatDateTime } from "../../../../lib/format.ts";
import { t } from "../../../../lib/i18n/index.ts";
import { DialogFrame } from "../../../../components/dialog-frame.tsx";
import { LogoMark } from "../../../../components/logo.tsx";
import type { PanelProps } from "../../shell/panel-props.ts";
import { INTEGRATION_TABS, integrationText, parseIntegrationText } from "./integration-text.ts";
import "./integrations.css";

export type IntegrationsDialogProps = Pick<PanelProps, "onClose">;

export function IntegrationsDialog(props: IntegrationsDialogProps) {
  const [kind, setKind] = useState<IntegrationKind>("skills");
  const [text, setText] = useState("{}");
  const [updatedAt, setUpdatedAt] = useState<string | null>(null);
  const [error, setError] = useState("");
  const [success, setSuccess] = useState("");
  const [busy, setBusy] = useState(false);
  // The tab whose configuration has arrived and stands in the text (null while one loads). It is
  // compared with the open tab in the same render that switches tabs, so Save is never enabled
  // over the other tab's text, even for the moment before the new tab's load has started.
  const [loaded, setLoaded] = useState<IntegrationKind | null>(null);
  // The tab an answer belongs to must still be the open one; a late answer for another is dropped.
  const shown = useRef<IntegrationKind | null>(kind);

  useEffect(() => {
    shown.current = kind;
    setLoaded(null);
    setError("");
    setSuccess("");
    setBusy(false);
    api.get<Partial<IntegrationRecord>>(`/integrations/${kind}`).then(
      (answer) => {
        if (shown.current !== kind) return;
        setText(integrationText(answer?.value));
        setUpdatedAt(typeof answer?.updated_at === "string" ? answer.updated_at : null);
        setLoaded(kind);
      },
      (err: unknown) => {
        // Without the stored configuration a save would overwrite what the person has not seen.
        if (shown.current === kind) setError(readableErrorText(err));
      },
    );
    return () => {
      shown.current = null;
    };
  }, [kind]);

  const save = async () => {
    setError("");
    setSuccess("");
    const parsed = parseIntegrationText(text);
    if (!parsed.ok) {
      setError(t("integrationsInvalidJson"));
      return;
    }
    const savingKind = kind;
    setBusy(true);
    try {
      const answer = await api.put<Partial<IntegrationRecord>>(`/integrations/${savingKind}`, { value: parsed.value });
      if (shown.current !== savingKind) return;
      setText(integrationText(answer?.value));
      setUpdatedAt(typeof answer?.updated_at === "string" ? answer.updated_at : null);
      setSuccess(t("saved"));
    } catch (err) {
      if (shown.current === savingKind) setError(readableErrorText(err));
    } finally {
      if (shown.current === savingKind) setBusy(false);
    }
  };

  const ready = loaded === kind && !busy;
  const title = (
    <>
      <LogoMark size={30} />
      {t("integrationsTitle")}
    </>
  );
  return (
    <DialogFrame title={title} label={t("integrationsTitle")} class="integrations-card" onClose={props.onClose}>
      <div class="integrations-tabs" role="tablist" aria-label={t("integrationsTitle")}>
        {INTEGRATION_TABS.map(([tab, label]) => (
          <button
            type="button"
            key={tab}
            role="tab"
            aria-selected={tab === kind}
            class={"integrations-tab" + (tab === kind ? " integrations-tab-on" : "")}
            onClick={() => setKind(tab)}
          >
            {t(label)}
          </button>
        ))}
      </div>
      <p class="ws-muted integrations-hint">{t("integrationsHint")}</p>
      <textarea
        class="integrations-area"
        spellcheck={false}
        autocomplete="off"
        aria-label={t(INTEGRATION_TABS.find(([tab]) => tab === kind)![1])}
        value={loaded === kind ? text : ""}
        readOnly={!ready}
        onInput={(event) => setText((event.currentTarget as HTMLTextAreaElement).value)}
      />
      <div class="integrations-foot">
        <span class="integrations-status" role="status">
          {error !== "" ? (
            <span class="integrations-error">{error}</span>
          ) : (
            success !== "" && <span class="integrations-ok">{success}</span>
          )}
          {loaded === kind && updatedAt !== null && (
            <span class="ws-muted integrations-when">{`${t("saved")}: ${formatDateTime(updatedAt)}`}</span>
          )}
        </span>
        <button type="button" class="btn btn-primary integrations-save" disabled={!ready} onClick={() => void save()}>
          {t("saveFile")}
        </button>
      </div>
    </DialogFrame>
  );
}
