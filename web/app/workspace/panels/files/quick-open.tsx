/**
 * Quick open (Ctrl+P): type part of a path, or its letters in order, and jump to the file. It
 * offers every file of the project (not only the folders opened in the tree), best matches first.
 * The card sits high on the window like a command line rather than in its centre.
 */
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { Search } from "lucide-preact";
import { BodyPortal } from "../../../../components/dialog-frame.tsx";
import { useDialogLayer } from "../../../../components/dialog-layer.ts";
import { t } from "../../../../lib/i18n/index.ts";
import { FileIcon } from "./file-icon.tsx";
import { quickOpenMatches } from "./quick-open-match.ts";

export interface QuickOpenProps {
  /** The project's file paths; null while they load. */
  paths: readonly string[] | null;
  onOpen(path: string): void;
  onClose(): void;
}

export function QuickOpen(props: QuickOpenProps) {
  const [query, setQuery] = useState("");
  const [highlight, setHighlight] = useState(0);
  const card = useRef<HTMLDivElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const rows = useMemo(() => quickOpenMatches(props.paths ?? [], query), [props.paths, query]);
  const at = Math.min(highlight, Math.max(rows.length - 1, 0));

  useDialogLayer({ card: () => input.current ?? card.current, onEscape: props.onClose });

  // The highlighted row stays in sight while the arrows move it through a long list.
  useEffect(() => {
    card.current?.querySelector<HTMLElement>("#fe-quick-" + at)?.scrollIntoView?.({ block: "nearest" });
  }, [at]);

  const open = (index: number) => {
    const row = rows[index];
    if (!row) return;
    props.onClose();
    props.onOpen(row);
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "ArrowDown") {
      event.preventDefault();
      setHighlight(Math.min(at + 1, Math.max(rows.length - 1, 0)));
    } else if (event.key === "ArrowUp") {
      event.preventDefault();
      setHighlight(Math.max(at - 1, 0));
    } else if (event.key === "Enter") {
      event.preventDefault();
      open(at);
    }
  };

  return (
    <BodyPortal>
      <div
        class="fe-quick-backdrop"
        onClick={(event) => {
          if (event.target === event.currentTarget) props.onClose();
        }}
      >
        <div ref={card} class="fe-quick-card" role="dialog" aria-modal="true" aria-label={t("quickOpenPlaceholder")} tabIndex={-1}>
          <label class="fe-quick-input">
            <Search size={16} aria-hidden />
            <input
              ref={input}
              type="text"
              value={query}
              placeholder={t("quickOpenPlaceholder")}
              aria-label={t("quickOpenPlaceholder")}
              aria-controls="fe-quick-list"
              aria-activedescendant={rows.length > 0 ? "fe-quick-" + at : undefined}
              autocomplete="off"
              spellcheck={false}
              onInput={(event) => {
                setQuery(event.currentTarget.value);
                setHighlight(0);
              }}
              onKeyDown={onKeyDown}
            />
          </label>
          <ul class="fe-quick-list" id="fe-quick-list" role="listbox">
            {props.paths === null ? (
              <li class="fe-quick-empty">{t("filesQuickLoading")}</li>
            ) : rows.length === 0 ? (
              <li class="fe-quick-empty">{t("quickOpenEmpty")}</li>
            ) : (
              rows.map((row, index) => (
                <li
                  key={row}
                  id={"fe-quick-" + index}
                  role="option"
                  aria-selected={index === at}
                  class={"fe-quick-row" + (index === at ? " fe-quick-row-on" : "")}
                  onMouseMove={() => index !== at && setHighlight(index)}
                  onClick={() => open(index)}
                >
                  <FileIcon path={row} />
                  <span class="fe-quick-path">{row}</span>
                </li>
              ))
            )}
          </ul>
          <div class="fe-quick-hint">{t("paletteHint")}</div>
        </div>
      </div>
    </BodyPortal>
  );
}
