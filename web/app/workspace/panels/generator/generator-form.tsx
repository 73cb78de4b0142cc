/** The code generator's form: the task, the target language, an optional framework and name, and whether to save. */
import { useEffect, useRef } from "preact/hooks";
import { t } from "../../../../lib/i18n/index.ts";
import { ToggleSwitch } from "../../../../components/toggle-switch.tsx";
import { CODEGEN_LANGUAGES, type CodegenLanguage, type CodegenRequest } from "./codegen.ts";

export interface GeneratorFormProps {
  request: CodegenRequest;
  busy: boolean;
  onChange: (request: CodegenRequest) => void;
  onSubmit: () => void;
  onCancel: () => void;
}

export function GeneratorForm(props: GeneratorFormProps) {
  const { request } = props;
  const task = useRef<HTMLTextAreaElement>(null);
  useEffect(() => task.current?.focus(), []);
  const set = (change: Partial<CodegenRequest>) => props.onChange({ ...request, ...change });
  const blank = request.task.trim() === "";
  return (
    <form
      class="codegen-form"
      onSubmit={(event) => {
        event.preventDefault();
        props.onSubmit();
      }}
    >
      <textarea
        ref={task}
        class="ws-input codegen-task"
        required
        value={request.task}
        placeholder={t("codeGenTask")}
        aria-label={t("codeGenTask")}
        onInput={(event) => set({ task: event.currentTarget.value })}
      />
      <div class="codegen-fields">
        <label class="ws-field">
          <span class="ws-field-label">{t("codeGenLanguage")}</span>
          <select
            class="ws-input"
            value={request.language}
            onChange={(event) => set({ language: event.currentTarget.value as CodegenLanguage })}
          >
            {CODEGEN_LANGUAGES.map((language) => (
              <option key={language} value={language}>
                {language}
              </option>
            ))}
          </select>
        </label>
        <label class="ws-field">
          <span class="ws-field-label">{t("codeGenFramework")}</span>
          <input
            class="ws-input"
            type="text"
            value={request.framework}
            placeholder={t("toolsCodeGenFrameworkHint")}
            onInput={(event) => set({ framework: event.currentTarget.value })}
          />
        </label>
        <label class="ws-field">
          <span class="ws-field-label">{t("codeGenName")}</span>
          <input class="ws-input" type="text" value={request.name} onInput={(event) => set({ name: event.currentTarget.value })} />
        </label>
      </div>
      <div class="codegen-save">
        <ToggleSwitch checked={request.save} label={t("codeGenSave")} onChange={(save) => set({ save })} />
        <span>{t("codeGenSave")}</span>
      </div>
      <div class="ws-dialog-buttons">
        <button type="button" class="btn" onClick={props.onCancel}>
          {t("cancel")}
        </button>
        <button type="submit" class="btn btn-primary" disabled={props.busy || blank}>
          {props.busy ? "…" : t("codeGenRun")}
        </button>
      </div>
    </form>
  );
}
