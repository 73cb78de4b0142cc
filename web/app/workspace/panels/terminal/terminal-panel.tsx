/**
 * The terminal panel: shells on the service, one per tab, shown in a terminal emulator, with the
 * folder they run in and, for a project on this computer, a plain word that the shell is the
 * service's. While open it is the chat's way into the terminal in front: it registers the send
 * and print functions with the shell and types the command that opened it.
 */
import { effect } from "@preact/signals";
import type { ComponentChild } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { ArrowDown, ArrowDownToLine, ArrowLeft, ArrowRight, ArrowUp, Check, CircleStop, Copy, Info, Keyboard, Plus, SquareTerminal, X } from "lucide-preact";
import { wsUrl } from "../../../../lib/api.ts";
import { locale, t, type DictKey } from "../../../../lib/i18n/index.ts";
import { pendingTerminalCommand, terminalPrint, terminalSend, type TerminalPrint, type TerminalSend } from "../../shell/terminal-link.ts";
import type { PanelProps } from "../../shell/panel-props.ts";
import { PanelModal } from "../../../../components/panel-modal.tsx";
import { CommandRelay } from "./command-relay.ts";
import { TerminalConnection, type ConnectionPhase } from "./connection.ts";
import { ROW_KEYS, type RowKey } from "./phone-keys.ts";
import { loadXtermWidget } from "./widget.ts";
import "./terminal-panel.css";

/** Where a terminal opens when the project names no folder. */
export const DEFAULT_FOLDER = "/workspace";
/** How long the copy button shows its tick. */
const COPIED_MS = 1500;
/** The chip says "disconnected" between a lost connection and the next attempt. */
const CHIP_TEXT: Readonly<Record<ConnectionPhase, DictKey>> = {
  connecting: "reconnecting",
  connected: "terminalReady",
  disconnected: "termDisconnected",
};

/** What the terminal reads of the shell's panel props. */
export type TerminalPanelProps = Pick<PanelProps, "projectDir" | "localDir" | "onClose" | "onPendingConsumed">;

/** The service keeps this many shells per person at most, so more tabs could not all connect. */
export const MAX_TABS = 4;

/** The smallest tab number not in use, so a reopened tab finds its old shell again. */
export function nextTabNumber(tabs: readonly number[]): number {
  let n = 1;
  while (tabs.includes(n)) n += 1;
  return n;
}

export function TerminalPanel(props: TerminalPanelProps) {
  return (
    <PanelModal
      open
      onClose={props.onClose}
      label={t("terminal")}
      title={
        <>
          <Keyboard size={18} aria-hidden />
          {t("terminal")}
        </>
      }
    >
      <TerminalView folder={props.projectDir} localDir={props.localDir ?? ""} onPendingConsumed={props.onPendingConsumed} />
    </PanelModal>
  );
}

function TerminalView(props: { folder: string; localDir: string; onPendingConsumed: () => void }) {
  const folder = props.folder.trim() || DEFAULT_FOLDER;
  const consumed = useRef(props.onPendingConsumed);
  consumed.current = props.onPendingConsumed;
  const [tabs, setTabs] = useState<number[]>([1]);
  const [active, setActive] = useState(1);
  const activeRef = useRef(active);
  activeRef.current = active;
  /** Each open tab's terminal, so the header and the chat's relay reach the one in front. */
  const [connections, setConnections] = useState<ReadonlyMap<number, TerminalConnection>>(new Map());
  const byTab = useRef(new Map<number, TerminalConnection>());
  const current = () => byTab.current.get(activeRef.current) ?? null;
  const relay = useRef<CommandRelay | null>(null);

  // The chat's ways in, for as long as the panel is open; they reach the tab in front.
  useEffect(() => {
    const commands = new CommandRelay(
      {
        ready: () => current()?.connected.peek() === true,
        sendLine: (line) => current()?.sendLine(line) ?? false,
      },
      (line) => {
        if (pendingTerminalCommand.peek() === line) consumed.current();
      },
    );
    relay.current = commands;
    const send: TerminalSend = (line) => commands.send(line);
    const print: TerminalPrint = (text) => current()?.print(text);
    terminalSend.value = send;
    terminalPrint.value = print;
    const stopWatching = effect(() => commands.notePending(pendingTerminalCommand.value));
    return () => {
      stopWatching();
      commands.dispose();
      relay.current = null;
      if (terminalSend.value === send) terminalSend.value = null;
      if (terminalPrint.value === print) terminalPrint.value = null;
    };
  }, []);

  const noteConnection = (tab: number, connection: TerminalConnection, alive: boolean) => {
    if (alive) byTab.current.set(tab, connection);
    else if (byTab.current.get(tab) === connection) byTab.current.delete(tab);
    setConnections(new Map(byTab.current));
  };
  const addTab = () => {
    const tab = nextTabNumber(tabs);
    setTabs([...tabs, tab].sort((a, b) => a - b));
    setActive(tab);
  };
  const closeTab = (tab: number) => {
    const left = tabs.filter((other) => other !== tab);
    if (left.length === 0) return;
    setTabs(left);
    if (active === tab) setActive(left[Math.max(0, tabs.indexOf(tab) - 1)]!);
  };

  const connection = connections.get(active) ?? null;
  const phase = connection?.phase.value ?? "connecting";
  const connected = phase === "connected";
  const serverFolder = connection?.serverFolder.value || folder;
  return (
    <div class="term-panel">
      <div class="term-head">
        <div class="term-head-start">
          <SquareTerminal class="term-logo" size={18} aria-hidden />
          <strong class="term-title">{t("terminalTitle")}</strong>
          <span class={"term-chip" + (connected ? " term-chip-on" : "") + (phase === "disconnected" ? " term-chip-off" : "")} role="status">
            <span class="term-chip-dot" aria-hidden />
            {t(CHIP_TEXT[phase])}
          </span>
          <span class="term-folder" title={t("termServerFolder") + ": " + serverFolder}>
            {serverFolder}
          </span>
        </div>
        <div class="term-actions">
          {connection && !connection.atBottom.value && (
            <button type="button" class="term-button" onClick={() => connection.scrollToEnd()}>
              {t("toEnd")}
              <ArrowDownToLine size={15} aria-hidden />
            </button>
          )}
          <button
            type="button"
            class="term-button"
            title={t("termStopHint")}
            onClick={() => {
              connection?.interrupt();
              connection?.focus();
            }}
          >
            <CircleStop size={15} aria-hidden />
            {t("stopProcess")}
          </button>
          <CopyButton text={() => connection?.visibleText() ?? ""} />
        </div>
      </div>
      <WhereItRuns localDir={props.localDir} namedFolder={connected ? (connection?.namedFolder.value ?? "") : ""} />
      <TabStrip tabs={tabs} active={active} onPick={setActive} onAdd={addTab} onClose={closeTab} />
      <div class="term-card">
        {tabs.map((tab) => (
          <TerminalTab key={tab} tab={tab} folder={folder} shown={tab === active} onConnection={noteConnection} onReady={() => relay.current?.flush()} />
        ))}
      </div>
      {connection && <PhoneKeyRow connection={connection} />}
      {connection?.limitReached.value && <div class="term-limit">{t("exhausted")}</div>}
    </div>
  );
}

/**
 * Where the shell is, for a project on this computer: the terminal is always the service's, so
 * the person is told it is not their own machine, unless the service itself runs here and opened
 * the very folder of the project. A server project needs no such line: its folder is in the header.
 */
function WhereItRuns(props: { localDir: string; namedFolder: string }) {
  if (props.localDir === "") return null;
  const sameMachine = props.namedFolder !== "" && props.namedFolder === props.localDir;
  return (
    <p class={"term-where" + (sameMachine ? "" : " term-where-remote")}>
      <Info size={15} aria-hidden />
      <span>{t(sameMachine ? "termLocalSameMachine" : "termLocalSandbox")}</span>
    </p>
  );
}

function TabStrip(props: { tabs: readonly number[]; active: number; onPick: (tab: number) => void; onAdd: () => void; onClose: (tab: number) => void }) {
  return (
    <div class="term-tabs" role="tablist" aria-label={t("termTabs")}>
      {props.tabs.map((tab) => (
        <div key={tab} class={"term-tab" + (tab === props.active ? " term-tab-on" : "")}>
          <button type="button" role="tab" class="term-tab-btn" aria-selected={tab === props.active} onClick={() => props.onPick(tab)}>
            {t("termTab", { n: tab })}
          </button>
          {props.tabs.length > 1 && (
            <button type="button" class="term-tab-close" aria-label={t("termCloseTab", { n: tab })} title={t("termCloseTab", { n: tab })} onClick={() => props.onClose(tab)}>
              <X size={14} aria-hidden />
            </button>
          )}
        </div>
      ))}
      {props.tabs.length < MAX_TABS && (
        <button type="button" class="term-tab-add" aria-label={t("termNewTab")} title={t("termNewTab")} onClick={props.onAdd}>
          <Plus size={15} aria-hidden />
        </button>
      )}
    </div>
  );
}

/** One tab's terminal: its own shell, rebuilt on a new folder or language (texts in the new one). */
function TerminalTab(props: { tab: number; folder: string; shown: boolean; onConnection: (tab: number, connection: TerminalConnection, alive: boolean) => void; onReady: () => void }) {
  const language = locale.value;
  const area = useRef<HTMLDivElement>(null);
  const hooks = useRef(props);
  hooks.current = props;
  useEffect(() => {
    const connection = new TerminalConnection({
      folder: props.folder,
      tab: props.tab,
      area: area.current!,
      texts: {
        connecting: t("termConnecting"),
        terminalReady: t("terminalReady"),
        replayLabel: t("replayLabel"),
        reconnecting: t("reconnecting"),
        connectionLost: t("termConnectionLost"),
        inputHeld: t("termInputHeld"),
        inputDropped: t("termInputDropped"),
        newShell: t("termNewShell"),
        heldDiscarded: t("termHeldDiscarded"),
      },
      loadWidget: loadXtermWidget,
      socketUrl: wsUrl,
      onReady: () => hooks.current.onReady(),
    });
    hooks.current.onConnection(props.tab, connection, true);
    connection.start();
    return () => {
      connection.dispose();
      hooks.current.onConnection(props.tab, connection, false);
    };
  }, [props.folder, props.tab, language]);
  // A tab brought to the front takes the keys.
  useEffect(() => {
    if (props.shown) area.current?.querySelector("textarea")?.focus();
  }, [props.shown]);
  return <div class="term-area" ref={area} data-terminal hidden={!props.shown} />;
}

const KEY_LABEL: Readonly<Record<RowKey, DictKey>> = {
  Tab: "termKeyTab",
  Esc: "termKeyEsc",
  Left: "termKeyLeft",
  Up: "termKeyUp",
  Down: "termKeyDown",
  Right: "termKeyRight",
};
const KEY_FACE: Readonly<Record<RowKey, ComponentChild>> = {
  Tab: "Tab",
  Esc: "Esc",
  Left: <ArrowLeft size={16} aria-hidden />,
  Up: <ArrowUp size={16} aria-hidden />,
  Down: <ArrowDown size={16} aria-hidden />,
  Right: <ArrowRight size={16} aria-hidden />,
};

/**
 * The keys a phone's on-screen keyboard lacks (shown on narrow screens only). Pressing one must
 * not take the focus from the terminal, or the on-screen keyboard would close under the finger.
 */
function PhoneKeyRow(props: { connection: TerminalConnection }) {
  const keep = (event: Event) => event.preventDefault();
  const latched = props.connection.ctrlLatched.value;
  return (
    <div class="term-keys" role="toolbar" aria-label={t("termKeyRow")}>
      <button
        type="button"
        class="term-key"
        aria-pressed={latched}
        aria-label={t("termKeyCtrl")}
        onPointerDown={keep}
        onMouseDown={keep}
        onClick={() => props.connection.toggleCtrl()}
      >
        Ctrl
      </button>
      {ROW_KEYS.map((key) => (
        <button
          type="button"
          key={key}
          class="term-key"
          aria-label={t(KEY_LABEL[key])}
          onPointerDown={keep}
          onMouseDown={keep}
          onClick={() => props.connection.pressRowKey(key)}
        >
          {KEY_FACE[key]}
        </button>
      ))}
    </div>
  );
}

/** Copies the visible rows; a failed copy (no clipboard permission) is ignored. */
function CopyButton(props: { text: () => string }) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);
  return (
    <button
      type="button"
      class="term-button"
      title={copied ? t("termCopied") : undefined}
      onClick={() => {
        navigator.clipboard?.writeText(props.text()).then(
          () => setCopied(true),
          () => undefined,
        );
      }}
    >
      {copied ? <Check size={15} aria-hidden /> : <Copy size={15} aria-hidden />}
      {t("copy")}
    </button>
  );
}
