/**
 * The input bar under the messages: attach, pasted-block chips, the growing text area, send or
 * stop, and the lower row with the switches. A line that starts with "/" opens the list of
 * commands above the input; project search, while on, shows as a chip beside the input.
 */
import { Paperclip, Search, X } from "lucide-preact";
import { useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import { Spinner } from "../../../components/spinner.tsx";
import { ToggleSwitch } from "../../../components/toggle-switch.tsx";
import { en, ru, t } from "../../../lib/i18n/index.ts";
import { formatCount } from "../../../lib/format.ts";
import type { ChatStore } from "./chat-store.ts";
import { isPastedBlock, lineCount } from "./router.ts";
import type { ChatCommand } from "./command-list.ts";
import { commandQuery, matchingCommands, pickCommand, stepHighlight } from "./command-menu-model.ts";
import { COMMAND_MENU_ID, CommandMenu, commandRowId } from "./command-menu.tsx";
import "./command-menu.css";
import { useCommandKeys } from "./command-keys.ts";
import { AgentChip } from "./agent-chip.tsx";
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

/** A command's descriptions in both languages, so either finds it whatever the page shows. */
const describeBoth = (command: ChatCommand) => ru[command.description] + " " + en[command.description];

/** The project search mode, shown while it is on; a click on its cross (or Escape) ends it. */
function SearchModeChip(props: { store: ChatStore }) {
  if (!props.store.knowledgeMode.value) return null;
  return (
    <span class="chat-mode-chip">
      <Search size={13} aria-hidden="true" />
      <span>{t("searchModeChip")}</span>
      <button type="button" class="chat-chip-remove" aria-label={t("searchModeOff")} title={t("searchModeOff")} onClick={() => props.store.setKnowledgeMode(false)}>
        <X size={12} aria-hidden="true" />
      </button>
    </span>
  );
}

export function Composer(props: { store: ChatStore }) {
  const store = props.store;
  const area = useRef<HTMLTextAreaElement>(null);
  const picker = useRef<HTMLInputElement>(null);
  const busy = store.busy.value;
  useCommandKeys(store);

  // The "/" list: open while the line is a slash and part of a name that some command matches,
  // unless Escape closed it for exactly this text.
  const text = store.input.value;
  const [closedFor, setClosedFor] = useState<string | null>(null);
  const query = store.pasted.value.length === 0 ? commandQuery(text) : null;
  const commands = useMemo(() => (query === null ? [] : matchingCommands(query, describeBoth)), [query]);
  const menuOpen = commands.length > 0 && closedFor !== text;
  // Nothing is highlighted for a bare "/", so Enter there never runs a command by surprise.
  const [highlight, setHighlight] = useState(-1);
  const [highlightFor, setHighlightFor] = useState<string | null>(null);
  if (highlightFor !== query) {
    setHighlightFor(query);
    setHighlight(query ? 0 : -1);
  }

  const pick = (command: ChatCommand) => {
    const picked = pickCommand(command, store.input.value);
    store.input.value = picked.text;
    if (picked.run) store.submit();
    area.current?.focus();
  };

  const onMenuKey = (event: KeyboardEvent): boolean => {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      setHighlight((at) => stepHighlight(at, event.key === "ArrowDown" ? 1 : -1, commands.length));
      return true;
    }
    if (event.key === "Escape") {
      setClosedFor(text);
      return true;
    }
    if (event.key === "Tab" && !event.shiftKey) {
      const command = commands[Math.max(0, highlight)]!;
      store.input.value = "/" + command.name + (command.argument ? " " : "");
      return true;
    }
    if (event.key === "Enter" && !event.shiftKey) {
      const command = commands[highlight];
      if (command) pick(command);
      // A bare "/" waits for a choice: it is not a command of its own.
      return true;
    }
    return false;
  };

  // The text area grows with its content up to 200 px, then scrolls.
  useLayoutEffect(() => {
    const el = area.current;
    if (!el) return;
    el.style.height = "auto";
    el.style.height = Math.min(el.scrollHeight, INPUT_MAX_HEIGHT_PX) + "px";
  }, [store.input.value]);

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.isComposing || event.keyCode === 229) return;
    if (menuOpen && onMenuKey(event)) {
      event.preventDefault();
      return;
    }
    if (event.key === "Enter" && !event.shiftKey) {
      event.preventDefault();
      // A bare "/" whose list was closed opens it again rather than being sent.
      if (text.trim() === "/" && store.pasted.peek().length === 0) setClosedFor(null);
      else store.submit();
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

  const onListKey = (event: KeyboardEvent) => {
    if (event.key === "Tab" || !onMenuKey(event)) return;
    event.preventDefault();
    if (event.key === "Escape") area.current?.focus();
  };

  const onComposerKey = (event: KeyboardEvent) => {
    if (event.key !== "Escape" || event.defaultPrevented || !store.knowledgeMode.peek()) return;
    event.preventDefault();
    store.setKnowledgeMode(false);
    area.current?.focus();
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
    // Escape anywhere in the composer (the input, the search chip, the switches) ends project search.
    <div class="chat-composer" onKeyDown={onComposerKey}>
      {menuOpen && <CommandMenu commands={commands} highlight={highlight} onHighlight={setHighlight} onPick={pick} onKeyDown={onListKey} />}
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
          <SearchModeChip store={store} />
          <textarea
            ref={area}
            class="chat-input"
            rows={1}
            value={store.input.value}
            placeholder={store.knowledgeMode.value ? t("searchModePlaceholder") : t("desktopPlaceholder")}
            title={t("ocHint")}
            aria-label={store.knowledgeMode.value ? t("searchModePlaceholder") : t("desktopPlaceholder")}
            aria-autocomplete="list"
            aria-controls={menuOpen ? COMMAND_MENU_ID : undefined}
            aria-activedescendant={menuOpen && commands[highlight] ? commandRowId(commands[highlight]!) : undefined}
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
        <AgentChip onChoose={() => store.runCommand("agents")} />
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
