/**
 * The terminal panel: a shell on the service, shown in a terminal emulator. While open it is the
 * chat's way into the terminal: it registers the send and print functions with the shell and
 * types the command that opened it.
 */
import { effect } from "@preact/signals";
import { useEffect, useRef, useState } from "preact/hooks";
import { ArrowDownToLine, Check, CircleStop, Copy, Keyboard, SquareTerminal } from "lucide-preact";
import { wsUrl } from "../../../../lib/api.ts";
import { locale, t, type DictKey } from "../../../../lib/i18n/index.ts";
import { pendingTerminalCommand, terminalPrint, terminalSend, type TerminalPrint, type TerminalSend } from "../../shell/terminal-link.ts";
import type { PanelProps } from "../../shell/panel-props.ts";
import { PanelModal } from "../../../../components/panel-modal.tsx";
import { CommandRelay } from "./command-relay.ts";
import { TerminalConnection, type ConnectionPhase } from "./connection.ts";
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
export type TerminalPanelProps = Pick<PanelProps, "projectDir" | "onClose" | "onPendingConsumed">;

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
      <TerminalView folder={props.projectDir} onPendingConsumed={props.onPendingConsumed} />
    </PanelModal>
  );
}

function TerminalView(props: { folder: string; onPendingConsumed: () => void }) {
  const folder = props.folder.trim() || DEFAULT_FOLDER;
  const consumed = useRef(props.onPendingConsumed);
  consumed.current = props.onPendingConsumed;
  const language = locale.value;
  const area = useRef<HTMLDivElement>(null);
  const current = useRef<TerminalConnection | null>(null);
  const [connection, setConnection] = useState<TerminalConnection | null>(null);
  const relay = useRef<CommandRelay | null>(null);

  // The chat's ways in, for as long as the panel is open (they outlive a rebuild of the terminal).
  useEffect(() => {
    const commands = new CommandRelay(
      {
        ready: () => current.current?.connected.peek() === true,
        sendLine: (line) => current.current?.sendLine(line) ?? false,
      },
      (line) => {
        if (pendingTerminalCommand.peek() === line) consumed.current();
      },
    );
    relay.current = commands;
    const send: TerminalSend = (line) => commands.send(line);
    const print: TerminalPrint = (text) => current.current?.print(text);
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

  // A new working folder or language starts a fresh terminal: a new shell, texts in the new language.
  useEffect(() => {
    const connection = new TerminalConnection({
      folder,
      area: area.current!,
      texts: {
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
      onReady: () => relay.current?.flush(),
    });
    current.current = connection;
    setConnection(connection);
    connection.start();
    return () => {
      connection.dispose();
      if (current.current === connection) current.current = null;
    };
  }, [folder, language]);

  const phase = connection?.phase.value ?? "connecting";
  const connected = phase === "connected";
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
          <span class="term-folder" title={folder}>
            {folder}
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
      <div class="term-card">
        <div class="term-area" ref={area} data-terminal />
      </div>
      {connection?.limitReached.value && <div class="term-limit">{t("exhausted")}</div>}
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
