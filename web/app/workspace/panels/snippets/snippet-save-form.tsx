/** The snippets dialog's save form: a name and a preview of the text about to be kept. */
import { useEffect, useRef, useState } from "preact/hooks";
import { t } from "../../../../lib/i18n/index.ts";
import { readableErrorText } from "../../../../lib/error-message.ts";
import { ErrorLine } from "../../../../components/error-line.tsx";
import { saveSnippet, SNIPPET_NAME_MAX } from "./snippets-api.ts";

/** How much of the text the preview shows; the whole text is still saved. */
const PREVIEW_CHARS = 2000;
/** A failure's message is cut to this length so it cannot push the form out of the card. */
const ERROR_CHARS = 120;

export function SnippetSaveForm(props: { text: string; language: string; onSaved: () => void }) {
  const [name, setName] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const field = useRef<HTMLInputElement>(null);
  const sending = useRef(false);
  const live = useRef(true);
  useEffect(() => {
    field.current?.focus();
    return () => {
      live.current = false;
    };
  }, []);

  const submit = async () => {
    if (name.trim() === "" || sending.current) return;
    sending.current = true;
    setBusy(true);
    setError("");
    try {
      await saveSnippet(name, props.language, props.text);
      if (!live.current) return;
      setName("");
      props.onSaved();
    } catch (failure) {
      if (live.current) setError(readableErrorText(failure).slice(0, ERROR_CHARS));
    } finally {
      sending.current = false;
      if (live.current) setBusy(false);
    }
  };

  return (
    <form
      class="snippet-save"
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <ErrorLine text={error} />
      <input
        ref={field}
        class="ws-input"
        type="text"
        maxLength={SNIPPET_NAME_MAX}
        value={name}
        placeholder={t("snippetNamePlaceholder")}
        aria-label={t("snippetNamePlaceholder")}
        onInput={(event) => setName(event.currentTarget.value)}
      />
      <pre class="snippet-preview" aria-label={t("toolsSnippetPreview")}>
        {props.text.slice(0, PREVIEW_CHARS)}
      </pre>
      <div class="ws-dialog-buttons">
        <button type="submit" class="btn btn-primary" disabled={busy || name.trim() === ""}>
          {busy ? "…" : t("snippetSaveBtn")}
        </button>
      </div>
    </form>
  );
}
