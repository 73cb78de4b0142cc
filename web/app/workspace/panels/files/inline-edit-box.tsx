/** The inline AI edit box over the editor: an instruction for the selected code, sent with Enter. */
import { useEffect, useRef } from "preact/hooks";
import { SendHorizontal, WandSparkles, X } from "lucide-preact";
import { t } from "../../../../lib/i18n/index.ts";
import type { FilesStore, InlineBox } from "./files-store.ts";
import { inlineBoxWidth } from "./inline-box-place.ts";

export function InlineEditBox(props: { store: FilesStore; box: InlineBox; areaWidth: number }) {
  const { store, box } = props;
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => input.current?.focus(), []);
  const busy = store.busy.value;
  const instruction = store.instruction.value;
  return (
    <div
      class="fe-inline"
      data-inline-box
      style={{ left: box.left + "px", top: box.top + "px", width: inlineBoxWidth(props.areaWidth) + "px" }}
    >
      <WandSparkles size={16} class="fe-inline-wand" aria-hidden />
      <input
        ref={input}
        class="fe-inline-input"
        type="text"
        value={instruction}
        placeholder={t("inlinePlaceholder")}
        aria-label={t("inlinePlaceholder")}
        spellcheck={false}
        onInput={(event) => (store.instruction.value = event.currentTarget.value)}
        onKeyDown={(event) => {
          // Escape closes the box and goes on to the panel, which closes as well.
          if (event.key === "Escape") store.closeBox();
          else if (event.key === "Enter" && !event.shiftKey) {
            event.preventDefault();
            void store.applyInlineEdit();
          }
        }}
      />
      <button
        type="button"
        class="fe-inline-button fe-inline-apply"
        aria-label={t("applyCode")}
        title={t("applyCode")}
        disabled={busy || instruction.trim() === ""}
        onClick={() => void store.applyInlineEdit()}
      >
        <SendHorizontal size={15} aria-hidden />
      </button>
      <button type="button" class="fe-inline-button" aria-label={t("dialogClose")} title={t("dialogClose")} onClick={() => store.closeBox()}>
        <X size={15} aria-hidden />
      </button>
    </div>
  );
}
