/**
 * The code generator: a form that asks the service's code-generator agent for a whole
 * application, then the answer's outline (structure, build steps, files). When the files were
 * saved into a new project, the shell closes the dialog and opens the editor on the first file
 * that has content.
 */
import { useEffect, useRef, useState } from "preact/hooks";
import { Wrench } from "lucide-preact";
import { t } from "../../../../lib/i18n/index.ts";
import { readableErrorText } from "../../../../lib/error-message.ts";
import { DialogFrame } from "../../../../components/dialog-frame.tsx";
import { ErrorLine } from "../../../../components/error-line.tsx";
import type { PanelProps } from "../../shell/panel-props.ts";
import { EMPTY_REQUEST, firstFileWithContent, generateApp, type CodegenRequest, type CodegenResult } from "./codegen.ts";
import { GeneratorForm } from "./generator-form.tsx";
import { GeneratorResult } from "./generator-result.tsx";
import "./generator.css";

export type GeneratorDialogProps = Pick<PanelProps, "onClose" | "onGeneratorSaved">;

export function GeneratorDialog(props: GeneratorDialogProps) {
  const [request, setRequest] = useState<CodegenRequest>(EMPTY_REQUEST);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const [result, setResult] = useState<CodegenResult | null>(null);
  // The busy flag as of now, not as of the last draw: a double click must not send twice.
  const sending = useRef(false);
  const live = useRef(true);
  useEffect(
    () => () => {
      live.current = false;
    },
    [],
  );

  const submit = async () => {
    if (request.task.trim() === "" || sending.current) return;
    sending.current = true;
    setBusy(true);
    setError("");
    try {
      const answer = await generateApp(request);
      if (!live.current) return;
      setResult(answer);
      if (answer.saved && answer.projectDir !== "") {
        const file = firstFileWithContent(answer.files);
        props.onGeneratorSaved(answer.projectDir, file && { path: file.path });
      }
    } catch (failure) {
      if (live.current) setError(readableErrorText(failure));
    } finally {
      sending.current = false;
      if (live.current) setBusy(false);
    }
  };

  return (
    <DialogFrame
      class="codegen-card"
      onClose={props.onClose}
      label={t("codeGenTitle")}
      title={
        <>
          <Wrench size={18} aria-hidden />
          {t("codeGenTitle")}
        </>
      }
    >
      <ErrorLine text={error} />
      {result ? (
        <GeneratorResult result={result} onAgain={() => setResult(null)} onClose={props.onClose} />
      ) : (
        <GeneratorForm request={request} busy={busy} onChange={setRequest} onSubmit={() => void submit()} onCancel={props.onClose} />
      )}
    </DialogFrame>
  );
}
