/**
 * The snippets dialog the editor opens with Ctrl+Shift+S: in "save" mode it keeps the selected
 * text under a name, in "list" mode it lists the kept snippets for copying, inserting at the
 * editor's cursor, or deleting. Opened in "save" mode it can go back from the list to the form;
 * opened in "list" mode it has no form at all.
 */
import { useState } from "preact/hooks";
import { ArrowLeft } from "lucide-preact";
import { t } from "../../../../lib/i18n/index.ts";
import { DialogFrame } from "../../../../components/dialog-frame.tsx";
import { SnippetList } from "./snippet-list.tsx";
import { SnippetSaveForm } from "./snippet-save-form.tsx";
import "./snippets.css";

export type SnippetsMode = "save" | "list";

export interface SnippetsDialogProps {
  mode: SnippetsMode;
  /** The text to save (the editor's selection); may be empty. */
  text: string;
  /** The language stored with a saved snippet (the open file's extension). */
  language: string;
  onClose: () => void;
  /** Puts a snippet's text at the editor's cursor; the dialog closes after it. */
  onInsert: (content: string) => void;
}

export function SnippetsDialog(props: SnippetsDialogProps) {
  const [mode, setMode] = useState<SnippetsMode>(props.mode);
  const title = mode === "save" ? t("snippetSaveTitle") : t("cmdSnippets");
  return (
    <DialogFrame
      class="snippets-card"
      onClose={props.onClose}
      label={title}
      title={
        <>
          <span class="snippets-title">{title}</span>
          {mode === "list" && props.mode === "save" && (
            <button type="button" class="btn snippets-back" onClick={() => setMode("save")}>
              <ArrowLeft size={14} aria-hidden />
              {t("snippetSaveTitle")}
            </button>
          )}
        </>
      }
    >
      {mode === "save" ? (
        <SnippetSaveForm text={props.text} language={props.language} onSaved={() => setMode("list")} />
      ) : (
        <SnippetList
          onInsert={(content) => {
            props.onInsert(content);
            props.onClose();
          }}
        />
      )}
    </DialogFrame>
  );
}
