/**
 * The command palette (Ctrl+K): a search field over the shell's entries. Arrow keys move the
 * highlight, Enter or a click runs the highlighted entry after the palette has closed, so that
 * what the entry opens is not covered by it, and Escape anywhere closes it.
 */
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { t } from "../../../../lib/i18n/index.ts";
import { BodyPortal } from "../../../../components/dialog-frame.tsx";
import { useDialogLayer } from "../../../../components/dialog-layer.ts";
import type { PanelProps } from "../../shell/panel-props.ts";
import type { PaletteEntry } from "../../shell/commands.ts";
import { PaletteIcon } from "./palette-icons.tsx";
import { matchingEntries, moveHighlight } from "./palette-query.ts";
import "./palette.css";

export type PaletteDialogProps = Pick<PanelProps, "paletteEntries" | "onClose">;

export function PaletteDialog(props: PaletteDialogProps) {
  const card = useRef<HTMLDivElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const [text, setText] = useState("");
  const [highlight, setHighlight] = useState(0);
  useDialogLayer({ card: () => card.current, onEscape: props.onClose });
  useEffect(() => input.current?.focus(), []);

  const rows = useMemo(() => matchingEntries(props.paletteEntries, text, (entry) => t(entry.label)), [props.paletteEntries, text]);

  const run = (entry: PaletteEntry | undefined) => {
    if (!entry) return;
    props.onClose();
    entry.action();
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      setHighlight((at) => moveHighlight(at, event.key === "ArrowDown" ? 1 : -1, rows.length));
    } else if (event.key === "Enter") {
      event.preventDefault();
      run(rows[highlight]);
    }
  };

  return (
    <BodyPortal>
      <div
        class="palette-backdrop"
        onClick={(event) => {
          if (event.target === event.currentTarget) props.onClose();
        }}
      >
        <div ref={card} class="palette-card" role="dialog" aria-modal="true" aria-label={t("wsPalette")} tabIndex={-1}>
          <input
            ref={input}
            class="palette-input"
            type="text"
            value={text}
            placeholder={t("palettePlaceholder")}
            aria-label={t("palettePlaceholder")}
            aria-controls="palette-rows"
            aria-activedescendant={rows[highlight] ? "palette-row-" + rows[highlight]!.id : undefined}
            autoComplete="off"
            spellcheck={false}
            onInput={(event) => {
              setText(event.currentTarget.value);
              setHighlight(0);
            }}
            onKeyDown={onKeyDown}
          />
          <ul id="palette-rows" class="palette-rows" role="listbox" aria-label={t("toolsPaletteList")}>
            {rows.map((entry, index) => (
              <li
                key={entry.id}
                id={"palette-row-" + entry.id}
                role="option"
                aria-selected={index === highlight}
                class={"palette-row" + (index === highlight ? " palette-row-on" : "")}
                onMouseEnter={() => setHighlight(index)}
                onClick={() => run(entry)}
              >
                <span class="palette-icon">
                  <PaletteIcon name={entry.icon} />
                </span>
                <span class="palette-label">{t(entry.label)}</span>
                <span class="palette-hint">{entry.hint}</span>
              </li>
            ))}
          </ul>
          {rows.length === 0 && <p class="palette-empty">{t("paletteEmpty")}</p>}
          <p class="palette-foot">{t("paletteHint")}</p>
        </div>
      </div>
    </BodyPortal>
  );
}
