/**
 * The command palette (Ctrl+K): a search field over every command of the workspace. Arrow keys
 * move the highlight, Enter or a click runs the highlighted entry after the palette has closed,
 * so that what the entry opens is not covered by it, and Escape anywhere closes it. Each row
 * shows the slash command that does the same in the chat, so the palette also teaches them.
 */
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { en, ru, t } from "../../../../lib/i18n/index.ts";
import { BodyPortal } from "../../../../components/dialog-frame.tsx";
import { useDialogLayer } from "../../../../components/dialog-layer.ts";
import type { PanelProps } from "../../shell/panel-props.ts";
import { PaletteIcon } from "./palette-icons.tsx";
import { paletteAction, paletteCommands, type PaletteCommand } from "./palette-catalogue.ts";
import { matchingEntries, moveHighlight } from "./palette-query.ts";
import { CHAT_COMMANDS, shortcutText, type ChatCommand } from "../../chat/command-list.ts";
import "./palette.css";

export type PaletteDialogProps = Pick<PanelProps, "paletteEntries" | "onClose" | "command">;

interface PaletteRow {
  entry: PaletteCommand;
  action: () => void;
}

/** An entry's searchable text: both languages, whatever the page shows now. */
function searchText(entry: PaletteCommand): string {
  return [entry.id, ru[entry.label], en[entry.label], ru[entry.words], en[entry.words], entry.slash].join(" ");
}

/** The key of the chat command an entry answers to, as the chat's own command list gives it. */
function entryKey(entry: PaletteCommand): string {
  const command = (CHAT_COMMANDS as readonly ChatCommand[]).find((known) => "/" + known.name === entry.slash);
  return command?.shortcut ? shortcutText(command.shortcut) : "";
}

// Pages are left the plain way: the palette closes first, so nothing of the workspace waits.
const goTo = (path: string) => window.location.assign(path);

export function PaletteDialog(props: PaletteDialogProps) {
  const card = useRef<HTMLDivElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const [text, setText] = useState("");
  const [highlight, setHighlight] = useState(0);
  useDialogLayer({ card: () => card.current, onEscape: props.onClose });
  useEffect(() => input.current?.focus(), []);

  const available = useMemo(
    () =>
      paletteCommands().flatMap((entry): PaletteRow[] => {
        const action = paletteAction(entry, props.paletteEntries, props.command, goTo);
        return action ? [{ entry, action }] : [];
      }),
    [props.paletteEntries, props.command],
  );
  const rows = useMemo(() => matchingEntries(available, text, (row) => searchText(row.entry)), [available, text]);

  const run = (row: PaletteRow | undefined) => {
    if (!row) return;
    props.onClose();
    row.action();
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
            aria-activedescendant={rows[highlight] ? "palette-row-" + rows[highlight]!.entry.id : undefined}
            autoComplete="off"
            spellcheck={false}
            onInput={(event) => {
              setText(event.currentTarget.value);
              setHighlight(0);
            }}
            onKeyDown={onKeyDown}
          />
          <ul id="palette-rows" class="palette-rows" role="listbox" aria-label={t("toolsPaletteList")}>
            {rows.map((row, index) => (
              <li
                key={row.entry.id}
                id={"palette-row-" + row.entry.id}
                role="option"
                aria-selected={index === highlight}
                class={"palette-row" + (index === highlight ? " palette-row-on" : "")}
                onMouseEnter={() => setHighlight(index)}
                onClick={() => run(row)}
              >
                <span class="palette-icon">
                  <PaletteIcon name={row.entry.icon} />
                </span>
                <span class="palette-label">{t(row.entry.label)}</span>
                {row.entry.slash && <kbd class="palette-hint">{row.entry.slash}</kbd>}
                {entryKey(row.entry) && <kbd class="palette-hint palette-key">{entryKey(row.entry)}</kbd>}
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
