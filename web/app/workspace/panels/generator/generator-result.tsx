/**
 * The code generator's answer: the app's name and description, the project structure, the
 * build steps and each file, folded until opened. Everything here is model output and is drawn
 * as plain text.
 */
import { RotateCcw } from "lucide-preact";
import { t } from "../../../../lib/i18n/index.ts";
import type { CodegenResult } from "./codegen.ts";

export interface GeneratorResultProps {
  result: CodegenResult;
  /** Back to the form with the fields as they were; nothing is sent. */
  onAgain: () => void;
  onClose: () => void;
}

export function GeneratorResult(props: GeneratorResultProps) {
  const { app, structure, instructions, files } = props.result;
  return (
    <div class="codegen-result">
      {app && (
        <p class="codegen-app">
          <strong>{app.name}</strong> — {app.description}
        </p>
      )}
      {structure.length > 0 && (
        <section>
          <h3 class="codegen-label">{t("codeGenStructure")}</h3>
          <ul class="codegen-structure">
            {structure.map((entry, index) => (
              <li key={index} class="codegen-chip">
                {entry}
              </li>
            ))}
          </ul>
        </section>
      )}
      {instructions.length > 0 && (
        <section>
          <h3 class="codegen-label">{t("codeGenInstructions")}</h3>
          <ol class="codegen-steps">
            {instructions.map((step, index) => (
              <li key={index}>{step}</li>
            ))}
          </ol>
        </section>
      )}
      {files.length > 0 ? (
        <section>
          <h3 class="codegen-label">
            {t("codeGenFiles")} ({files.length})
          </h3>
          {files.map((file, index) => (
            <details key={index} class="codegen-file">
              <summary class="codegen-file-path">{file.path}</summary>
              <pre class="codegen-file-content">{file.content}</pre>
            </details>
          ))}
        </section>
      ) : (
        <p class="ws-muted">{t("codeGenEmpty")}</p>
      )}
      <div class="ws-dialog-buttons">
        <button type="button" class="btn" onClick={props.onAgain}>
          <RotateCcw size={16} aria-hidden />
          {t("codeGenRun")}
        </button>
        <button type="button" class="btn btn-primary" onClick={props.onClose}>
          {t("toolsOk")}
        </button>
      </div>
    </div>
  );
}
