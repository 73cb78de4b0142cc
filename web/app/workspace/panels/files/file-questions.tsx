/**
 * The questions the editor asks before anything could be lost or changed: unsaved changes on
 * closing, a file changed on disk on saving, deleting, and the name of a new or renamed entry.
 * Each is a dialog over the panel; Escape and the backdrop answer with the harmless choice.
 */
import { useRef, useState } from "preact/hooks";
import { BodyPortal, DialogFrame } from "../../../../components/dialog-frame.tsx";
import { useDialogLayer } from "../../../../components/dialog-layer.ts";
import { fill, t } from "../../../../lib/i18n/index.ts";
import type { Question } from "./files-store.ts";
import { baseName } from "./project-paths.ts";

/** A name typed for a new or renamed entry: relative, inside its folder, not empty. */
export function isUsableName(name: string): boolean {
  const text = name.trim();
  if (text === "" || text.startsWith("/") || text.includes("\\") || text.includes("\0")) return false;
  return text.split("/").every((part) => part !== "" && part !== "." && part !== "..");
}

function ChoiceDialog(props: { title: string; message: preact.ComponentChildren; onEscape(): void; children: preact.ComponentChildren; danger?: boolean }) {
  const card = useRef<HTMLDivElement>(null);
  useDialogLayer({ card: () => card.current, onEscape: props.onEscape });
  return (
    <BodyPortal>
      <div
        class="dialog-backdrop confirm-backdrop"
        onClick={(event) => {
          if (event.target === event.currentTarget) props.onEscape();
        }}
      >
        <div ref={card} class="dialog-card confirm-card fe-question" role="alertdialog" aria-modal="true" aria-label={props.title} tabIndex={-1}>
          <h2 class="fe-question-title">{props.title}</h2>
          <div class="confirm-message">{props.message}</div>
          <div class="confirm-buttons fe-question-buttons">{props.children}</div>
        </div>
      </div>
    </BodyPortal>
  );
}

function NameDialog(props: { question: Extract<Question, { kind: "name" }> }) {
  const { question } = props;
  const [name, setName] = useState(question.initial);
  const [tried, setTried] = useState(false);
  const usable = isUsableName(name);
  const title = question.mode === "file" ? t("filesNewFile") : question.mode === "dir" ? t("filesNewFolder") : t("filesRename");
  const submit = (event: Event) => {
    event.preventDefault();
    setTried(true);
    if (usable) question.answer(name.trim());
  };
  return (
    <DialogFrame title={title} onClose={() => question.answer(null)}>
      <form class="fe-name-form" onSubmit={submit}>
        <label class="fe-name-label">
          {t("filesNameLabel")}
          <input
            class="fe-name-input"
            type="text"
            value={name}
            autocomplete="off"
            spellcheck={false}
            aria-invalid={tried && !usable}
            ref={(node) => {
              // The name is selected up to its extension, ready to be typed over.
              if (node && !node.dataset.ready) {
                node.dataset.ready = "1";
                node.focus();
                const dot = name.lastIndexOf(".");
                node.setSelectionRange(0, dot > 0 ? dot : name.length);
              }
            }}
            onInput={(event) => setName(event.currentTarget.value)}
          />
        </label>
        {question.folder !== "" && <p class="fe-name-folder">{fill(t("filesNameIn"), { dir: question.folder })}</p>}
        {tried && !usable && <p class="fe-name-error">{t("filesNameBad")}</p>}
        <div class="confirm-buttons">
          <button type="button" class="btn" onClick={() => question.answer(null)}>
            {t("filesCancel")}
          </button>
          <button type="submit" class="btn btn-primary">
            {title}
          </button>
        </div>
      </form>
    </DialogFrame>
  );
}

/** The open question, if any. */
export function FileQuestion(props: { question: Question | null }) {
  const question = props.question;
  if (!question) return null;
  switch (question.kind) {
    case "unsaved": {
      const one = question.paths.length === 1;
      return (
        <ChoiceDialog
          title={t("filesUnsavedTitle")}
          onEscape={() => question.answer("cancel")}
          message={
            one ? (
              fill(t("filesUnsavedOne"), { name: baseName(question.paths[0]!) })
            ) : (
              <>
                {fill(t("filesUnsavedMany"), { n: question.paths.length })}
                <ul class="fe-question-list">
                  {question.paths.map((path) => (
                    <li key={path}>{path}</li>
                  ))}
                </ul>
              </>
            )
          }
        >
          <button type="button" class="btn" onClick={() => question.answer("cancel")}>
            {t("filesCancel")}
          </button>
          <button type="button" class="btn btn-danger" data-answer="discard" onClick={() => question.answer("discard")}>
            {t("filesDontSave")}
          </button>
          <button type="button" class="btn btn-primary" data-answer="save" onClick={() => question.answer("save")}>
            {t("filesSave")}
          </button>
        </ChoiceDialog>
      );
    }
    case "conflict":
      return (
        <ChoiceDialog title={t("filesConflictTitle")} onEscape={() => question.answer("cancel")} message={fill(t("filesConflictText"), { name: question.path })}>
          <button type="button" class="btn" onClick={() => question.answer("cancel")}>
            {t("filesCancel")}
          </button>
          <button type="button" class="btn" data-answer="compare" onClick={() => question.answer("compare")}>
            {t("filesCompare")}
          </button>
          <button type="button" class="btn" data-answer="reload" onClick={() => question.answer("reload")}>
            {t("filesReload")}
          </button>
          <button type="button" class="btn btn-danger" data-answer="overwrite" onClick={() => question.answer("overwrite")}>
            {t("filesOverwrite")}
          </button>
        </ChoiceDialog>
      );
    case "delete":
      return (
        <ChoiceDialog
          title={t("filesDelete")}
          onEscape={() => question.answer(false)}
          message={
            <>
              {fill(t(question.type === "dir" ? "filesDeleteFolder" : "filesDeleteFile"), { name: question.path })}
              {question.unsaved && <> {t("filesDeleteUnsaved")}</>}
            </>
          }
        >
          <button type="button" class="btn" onClick={() => question.answer(false)}>
            {t("filesCancel")}
          </button>
          <button type="button" class="btn btn-danger" data-answer="delete" onClick={() => question.answer(true)}>
            {t("filesDelete")}
          </button>
        </ChoiceDialog>
      );
    case "name":
      return <NameDialog question={question} />;
  }
}
