/**
 * A fenced block of model output: its language, a copy control and, where the chat allows it,
 * "apply to file" with a file name the user confirms. The apply state lives only while the
 * message is on screen.
 */
import { useContext, useRef, useState } from "preact/hooks";
import { Check, X } from "lucide-preact";
import { t } from "../../../lib/i18n/index.ts";
import { CopyControl } from "./copy-control.tsx";
import { defaultFileName } from "./code-file-name.ts";
import { RenderActionsContext } from "./render-actions.ts";

type Decision = "" | "ask" | "applied" | "rejected";

export interface CodeBlockProps {
  language: string;
  meta: string;
  code: string;
}

/** Selects the code in the page, so a failed copy can be finished by hand. */
function selectContents(element: HTMLElement | null) {
  if (!element) return;
  const selection = window.getSelection();
  if (!selection) return;
  const range = document.createRange();
  range.selectNodeContents(element);
  selection.removeAllRanges();
  selection.addRange(range);
}

export function CodeBlock({ language, meta, code }: CodeBlockProps) {
  const actions = useContext(RenderActionsContext);
  const [decision, setDecision] = useState<Decision>("");
  const [fileName, setFileName] = useState(() => defaultFileName(language, meta));
  const body = useRef<HTMLElement>(null);

  const apply = () => {
    const name = fileName.trim() || "snippet.txt";
    setFileName(name);
    setDecision("applied");
    actions.onApplyCode?.({ name, code });
  };

  return (
    <div class="rd-code">
      <div class="rd-code-head">
        <span class="rd-code-lang">{language || "text"}</span>
        <span class="rd-code-tools">
          <CopyControl text={code} label={t("copyCodeTip")} form="labelled" onFailure={() => selectContents(body.current)} />
          {actions.applyEnabled && decision === "" && (
            <>
              <button type="button" class="rd-small-btn rd-ok" onClick={() => setDecision("ask")}>
                <Check size={13} aria-hidden="true" /> {t("applyCode")}
              </button>
              <button type="button" class="rd-small-btn" onClick={() => setDecision("rejected")}>
                <X size={13} aria-hidden="true" /> {t("rejectCode")}
              </button>
            </>
          )}
          {decision === "applied" && (
            <span class="rd-chip rd-ok">
              <Check size={13} aria-hidden="true" /> {t("appliedTo")} <span class="rd-mono">{fileName}</span>
            </span>
          )}
          {decision === "rejected" && (
            <span class="rd-chip">
              <X size={13} aria-hidden="true" /> {t("rejectCode")}
            </span>
          )}
        </span>
      </div>
      {decision === "ask" && (
        <form
          class="rd-code-ask"
          onSubmit={(event) => {
            event.preventDefault();
            apply();
          }}
        >
          <label>
            {t("fileNamePrompt")}:
            <input
              class="rd-mono"
              value={fileName}
              spellcheck={false}
              autoFocus
              onInput={(event) => setFileName(event.currentTarget.value)}
            />
          </label>
          <button type="submit" class="rd-small-btn rd-ok" aria-label={t("applyCode")} title={t("applyCode")}>
            <Check size={14} aria-hidden="true" />
          </button>
          <button
            type="button"
            class="rd-small-btn"
            aria-label={t("rejectCode")}
            title={t("rejectCode")}
            onClick={() => setDecision("rejected")}
          >
            <X size={14} aria-hidden="true" />
          </button>
        </form>
      )}
      <pre class="rd-code-body">
        <code ref={body}>{code}</code>
      </pre>
    </div>
  );
}
