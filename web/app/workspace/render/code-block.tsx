/**
 * A fenced block of model output: its language, a copy control and, where the chat allows it,
 * "apply to file": the person confirms the file name, reviews the change against the file as it
 * is now, and only a write that went through shows as applied; it can be undone while the file
 * is still as the write left it. After a reload the project's record of applied changes brings
 * "Applied" and the undo back, and a file changed since says so instead of offering the undo.
 */
import { useContext, useRef, useState } from "preact/hooks";
import { Check, Undo2, X } from "lucide-preact";
import { t } from "../../../lib/i18n/index.ts";
import { CopyControl } from "./copy-control.tsx";
import { defaultFileName } from "./code-file-name.ts";
import { RenderActionsContext } from "./render-actions.ts";
import { ReviewFilesContext } from "./review-files.ts";
import { prepareApply, undoApplied, writeReviewed, type AppliedChange, type ApplyBase } from "./apply-change.ts";
import { applyErrorText } from "./apply-error-text.ts";
import { ChangeReview } from "./change-review.tsx";
import { codeFingerprint, markUndoneByChange, recordApplied } from "./applied-log.ts";
import { useRecordedApply, type RecordedApply } from "./use-recorded-apply.ts";

type Decision =
  | { step: "" | "ask" | "reading" | "writing" | "rejected" | "undone" | "same" }
  | { step: "review"; base: ApplyBase; proposed: string }
  | { step: "applied"; path: string; change: AppliedChange | null; undoable: boolean | null };

export interface CodeBlockProps {
  language: string;
  meta: string;
  code: string;
}

/**
 * The block's own state, or the record's where the block has none of its own yet (the page was
 * reloaded) or its change was taken back elsewhere (the list of applied changes).
 */
function withRecord(own: Decision, recorded: RecordedApply | null): Decision {
  if (!recorded) return own;
  const { entry } = recorded;
  if (own.step === "applied") return entry.undone && entry.change?.at === own.change?.at && entry.change?.sha256 === own.change?.sha256 ? { step: "undone" } : own;
  if (own.step !== "") return own;
  return entry.undone ? { step: "undone" } : { step: "applied", path: entry.path, change: entry.change, undoable: recorded.undoable };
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
  const files = useContext(ReviewFilesContext);
  const [own, setDecision] = useState<Decision>({ step: "" });
  const decision = withRecord(own, useRecordedApply(files, actions.applyEnabled, code));
  const [error, setError] = useState("");
  const [fileName, setFileName] = useState(() => defaultFileName(language, meta));
  const body = useRef<HTMLElement>(null);
  const step = decision.step;

  const openReview = async () => {
    const name = fileName.trim().replace(/^\/+/, "") || "snippet.txt";
    setFileName(name);
    setError("");
    if (!files) return setError(t("applyErrorNoProject"));
    setDecision({ step: "reading" });
    const ready = await prepareApply(files, name, code);
    if (!ready.ok) {
      setError(applyErrorText(ready));
      return setDecision({ step: "ask" });
    }
    if (ready.base.before !== null && ready.base.before.text === ready.proposed) return setDecision({ step: "same" });
    setDecision({ step: "review", base: ready.base, proposed: ready.proposed });
  };

  const write = async (base: ApplyBase, text: string) => {
    if (!files) return;
    if (base.before !== null && base.before.text === text) return setDecision({ step: "rejected" });
    setDecision({ step: "writing" });
    const written = await writeReviewed(files, base, text);
    if (!written.ok) {
      setError(applyErrorText(written));
      return setDecision({ step: "" });
    }
    recordApplied(files.projectKey, written.change, files.currentTask(), codeFingerprint(code));
    setDecision({ step: "applied", path: base.path, change: written.change, undoable: true });
    actions.onApplyCode?.({ name: base.path, code });
  };

  const undo = async (applied: Extract<Decision, { step: "applied" }>) => {
    const change = applied.change;
    if (!files || !change) return;
    setError("");
    const undone = await undoApplied(files, change);
    // A file edited or removed since the write keeps its edits: the block says so instead.
    if (!undone.ok && (undone.code === "changed" || undone.code === "deleted")) return setDecision({ ...applied, undoable: false });
    if (!undone.ok) return setError(applyErrorText(undone));
    markUndoneByChange(files.projectKey, change);
    setDecision({ step: "undone" });
  };

  return (
    <div class="rd-code">
      <div class="rd-code-head">
        {/* A block with no language is named "text" only where it can be applied to a file. */}
        <span class="rd-code-lang">{language || (actions.applyEnabled ? "text" : "")}</span>
        <span class="rd-code-tools">
          <CopyControl text={code} label={t("copyCodeTip")} form="labelled" onFailure={() => selectContents(body.current)} />
          {actions.applyEnabled && (step === "" || step === "undone") && (
            <>
              <button type="button" class="rd-small-btn rd-ok" onClick={() => setDecision({ step: "ask" })}>
                <Check size={13} aria-hidden="true" /> {t("applyCode")}
              </button>
              {step === "" && (
                <button type="button" class="rd-small-btn" onClick={() => setDecision({ step: "rejected" })}>
                  <X size={13} aria-hidden="true" /> {t("rejectCode")}
                </button>
              )}
            </>
          )}
          {(step === "reading" || step === "writing") && <span class="rd-chip rd-muted">{t(step === "reading" ? "reviewReading" : "reviewWriting")}</span>}
          {decision.step === "applied" && (
            <>
              <span class="rd-chip rd-ok">
                <Check size={13} aria-hidden="true" /> {t("appliedTo")} <span class="rd-mono">{decision.path}</span>
              </span>
              {decision.undoable === true && (
                <button type="button" class="rd-small-btn" onClick={() => void undo(decision)}>
                  <Undo2 size={13} aria-hidden="true" /> {t("undoApply")}
                </button>
              )}
              {decision.undoable === false && decision.change && <span class="rd-chip rd-muted">{t("appliedUndoGone")}</span>}
            </>
          )}
          {step === "undone" && <span class="rd-chip">{t("applyUndone")}</span>}
          {step === "same" && <span class="rd-chip">{t("reviewSameText")}</span>}
          {step === "rejected" && (
            <span class="rd-chip">
              <X size={13} aria-hidden="true" /> {t("rejectCode")}
            </span>
          )}
        </span>
      </div>
      {error && (
        <p class="rd-code-error" role="alert">
          {error}
        </p>
      )}
      {step === "ask" && (
        <form
          class="rd-code-ask"
          onSubmit={(event) => {
            event.preventDefault();
            void openReview();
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
            onClick={() => setDecision({ step: "rejected" })}
          >
            <X size={14} aria-hidden="true" />
          </button>
        </form>
      )}
      {decision.step === "review" && (
        <ChangeReview
          name={decision.base.path}
          original={decision.base.before?.text ?? ""}
          proposed={decision.proposed}
          isNew={decision.base.before === null}
          onDecided={(text) => void write(decision.base, text)}
          onRejected={() => setDecision({ step: "rejected" })}
        />
      )}
      <pre class="rd-code-body">
        <code ref={body}>{code}</code>
      </pre>
    </div>
  );
}
