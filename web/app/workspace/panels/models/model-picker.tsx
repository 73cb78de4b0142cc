/**
 * The model picker of the chat's lower row: automatic choice or one of the catalogue's depth
 * levels. The list opens upwards over the composer and closes on a press outside or Escape.
 */
import type { ModelCatalogue, ModelLevel } from "@quorix/protocol";
import { Check, ChevronDown, Zap } from "lucide-preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { locale, t } from "../../../../lib/i18n/index.ts";
import { DepthSign } from "./depth-sign.tsx";
import { modelCatalogue } from "../../../../lib/model-catalogue.ts";
import { chooseModel, modelChoice } from "./model-choice.ts";
import "./models.css";

const levelName = (level: ModelLevel) => (locale.value === "en" ? level.name_en : level.name_ru) || level.id;
const levelHint = (level: ModelLevel) => (locale.value === "en" ? level.hint_en : level.hint_ru);

/** The button's label: automatic, the level's name in the interface language, or the raw value. */
export function pickerLabel(value: string, catalogue: ModelCatalogue | null): string {
  if (value === "" || value === "auto") return t("pickerAuto");
  const level = catalogue?.levels.find((l) => l.id === value);
  return level ? levelName(level) : value;
}

export function ModelPicker() {
  const [catalogue, setCatalogue] = useState<ModelCatalogue | null>(modelCatalogue.peek());
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const value = modelChoice.value;
  const automatic = value === "" || value === "auto";

  useEffect(() => {
    let live = true;
    // A failure leaves the picker without levels; automatic choice still works.
    modelCatalogue.get().then(
      (answer) => live && setCatalogue(answer),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    if (!open) return;
    const onDown = (event: PointerEvent) => {
      if (!(event.target instanceof Node) || !box.current?.contains(event.target)) setOpen(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      // The list takes this Escape; the shell's own Escape (leaving zen, closing panels) waits for the next.
      event.stopPropagation();
      setOpen(false);
    };
    document.addEventListener("pointerdown", onDown, true);
    document.addEventListener("keydown", onKey, true);
    return () => {
      document.removeEventListener("pointerdown", onDown, true);
      document.removeEventListener("keydown", onKey, true);
    };
  }, [open]);

  const pick = (choice: string) => {
    setOpen(false);
    chooseModel(choice);
  };

  const levels = catalogue?.levels ?? [];
  return (
    <div class="model-picker" ref={box}>
      <button
        type="button"
        class="model-picker-btn"
        title={t("pickerTitle")}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        {automatic ? <Zap size={13} aria-hidden="true" class="model-auto-icon" /> : <span class="model-dot" aria-hidden="true" />}
        <span class="model-picker-label">{pickerLabel(value, catalogue)}</span>
        <ChevronDown size={12} aria-hidden="true" />
      </button>
      {open && (
        <div class="model-list" role="menu" aria-label={t("pickerTitle")}>
          <button
            type="button"
            role="menuitemradio"
            aria-checked={automatic}
            class={"model-entry" + (automatic ? " model-chosen" : "")}
            onClick={() => pick("")}
          >
            <span class="model-entry-head">
              <Zap size={13} aria-hidden="true" class="model-auto-icon" />
              <span class="model-entry-name">{t("pickerAuto")}</span>
              {automatic && <Check size={14} aria-hidden="true" class="model-check" />}
            </span>
          </button>
          <div class="model-heading">{t("pickerDepth")}</div>
          {levels.length === 0 && <div class="model-loading">{t("pickerLoading")}</div>}
          {levels.map((level, position) => {
            const chosen = level.id === value;
            return (
              <button
                type="button"
                key={level.id}
                role="menuitemradio"
                aria-checked={chosen}
                class={"model-entry" + (chosen ? " model-chosen" : "")}
                onClick={() => pick(level.id)}
              >
                <span class="model-entry-head">
                  <DepthSign position={position} />
                  <span class="model-entry-name">{levelName(level)}</span>
                  {chosen && <Check size={14} aria-hidden="true" class="model-check" />}
                </span>
                {levelHint(level) && <span class="model-hint">{levelHint(level)}</span>}
              </button>
            );
          })}
        </div>
      )}
    </div>
  );
}
