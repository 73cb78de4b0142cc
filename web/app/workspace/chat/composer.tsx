/**
 * The input bar under the messages: attach, pasted-block chips, the growing text area, send or
 * stop, and the lower row with the switches.
 */
import { Paperclip, Search, X } from "lucide-preact";
import { useLayoutEffect, useRef } from "preact/hooks";
import { Spinner } from "../../../components/spinner.tsx";
import { ToggleSwitch } from "../../../components/toggle-switch.tsx";
import { t } from "../../../lib/i18n/index.ts";
import { formatCount } from "../../../lib/format.ts";
import type { ChatStore } from "./chat-store.ts";
import { isPastedBlock, lineCount } from "./router.ts";
import { ModelPicker } from "../panels/models/model-picker.tsx";

export const INPUT_MAX_HEIGHT_PX = 200;
export const PREVIEW_CHARS = 3000;

function PastedChips(props: { store: ChatStore }) {
  const { pasted, previewIndex } = props.store;
  if (pasted.value.length === 0) return null;
  const shown = previewIndex.value === null ? null : pasted.value[previewIndex.value];
  return (
    <div class="chat-chips">
      <div class="chat-chip-row">
        {pasted.value.map((block, index) => (
          <span class="chat-chip" key={index}>
            <button
              type="button"
              class="chat-chip-body"
              aria-expanded={previewIndex.value === index}
              onClick={() => props.store.togglePreview(index)}
            >
              ⧉ {t("ocPasted")} · {formatCount(lineCount(block), t("ocLines"))}
            </button>
            <button type="button" class="chat-chip-remove" aria-label={t("ocRemove")} title={t("ocRemove")} onClick={() => props.store.removePasted(index)}>
              <X size={12} aria-hidden="true" />
            </button>
          </span>
        ))}
      </div>
      {shown !== undefined && shown !== null && (
        <pre class="chat-chip-preview">{shown.length > PREVIEW_CHARS ? shown.slice(0, PREVIEW_CHARS) + " …" : shown}</pre>
      )}
    </div>
  );
}

export function Composer(props: { store: ChatStore }) {
  const store = props.store;
  const area = useRef<HTMLTextAreaElement>(null);
  const picker = useRef<HTMLInputElement>(null);
  const busy = store.busy.value;

  // The text area grows with its content up to 200 px, then scrolls.
  useLayoutEffect(() => {
    const el = area.current;
    if (!el) return;
    el.style.height = "auto";
    el.style.height = Math.min(el.scrollHeight, INPUT_MAX_HEIGHT_PX) + "px";
  }, [store.input.value]);

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Enter" && !event.shiftKey && !event.isComposing && event.keyCode !== 229) {
      event.preventDefault();
      store.submit();
      return;
    }
    const el = area.current;
    if (event.key === "ArrowUp" && !event.shiftKey && !event.altKey && !event.ctrlKey && !event.metaKey && el && el.value === "" && el.selectionStart === 0) {
      const last = store.lastTyped();
      if (last !== null) {
        event.preventDefault();
        store.input.value = last;
      }
    }
  };

  const onPaste = (event: ClipboardEvent) => {
    const text = event.clipboardData?.getData("text/plain") ?? "";
    if (text !== "" && isPastedBlock(text)) {
      event.preventDefault();
      store.addPasted(text);
    }
  };

  const onPick = () => {
    const el = picker.current;
    if (!el) return;
    const files = Array.from(el.files ?? []);
    // Reset so that picking the same file again is a new pick.
    el.value = "";
    void store.attach(files);
  };

  return (
    <div class="chat-composer">
      <div class="chat-input-row">
        <button
          type="button"
          class="chat-icon-btn"
          title={t("attachFile")}
          aria-label={t("attachFile")}
          disabled={busy}
          onClick={() => picker.current?.click()}
        >
          <Paperclip size={18} aria-hidden="true" />
        </button>
        <input ref={picker} type="file" multiple hidden onChange={onPick} />
        <div class="chat-input-column">
          <PastedChips store={store} />
          <textarea
            ref={area}
            class="chat-input"
            rows={1}
            value={store.input.value}
            placeholder={t("desktopPlaceholder")}
            title={t("ocHint")}
            aria-label={t("desktopPlaceholder")}
            onInput={(event) => (store.input.value = (event.currentTarget as HTMLTextAreaElement).value)}
            onKeyDown={onKeyDown}
            onPaste={onPaste}
          />
        </div>
        {busy ? (
          // The stop says what it stops: with a task followed it ends the task too, else only the request.
          <button
            type="button"
            class="chat-stop-btn"
            aria-label={store.taskId.value ? t("stopTaskHint") : t("chatStopRequest")}
            title={store.taskId.value ? t("stopTaskHint") : t("chatStopRequestHint")}
            onClick={store.stopComposer}
          >
            <span class="chat-stop-square" aria-hidden="true" />⏹
          </button>
        ) : (
          <button type="button" class="chat-send-btn" aria-label={t("chatSend")} title={t("chatSend")} onClick={store.submit}>
            ➤
          </button>
        )}
      </div>
      <div class="chat-lower-row">
        <ModelPicker />
        {busy && <Spinner />}
        {store.uploading.value && <span class="chat-muted">{t("uploading")}</span>}
        <span class="chat-spacer" />
        <label class="chat-switch" title={t("ragHint")}>
          <Search size={14} aria-hidden="true" />
          <ToggleSwitch checked={store.knowledgeMode.value} onChange={store.setKnowledgeMode} label={t("ragHint")} />
        </label>
        <label class="chat-switch" title={t("autoExecHint")}>
          <span>{t("autoExec")}</span>
          <ToggleSwitch checked={store.autoExec.value} onChange={store.setAutoExec} label={t("autoExec")} />
        </label>
      </div>
    </div>
  );
}
