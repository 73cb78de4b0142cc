/**
 * The meeting point of the chat and the terminal panel. The open terminal panel registers its send
 * and print functions here and clears them when it closes; a command line handed over while the
 * panel is closed waits in `pendingTerminalCommand` until the panel opens and sends it itself.
 */
import { signal } from "@preact/signals";

export type TerminalSend = (line: string) => void;
export type TerminalPrint = (text: string) => void;

export const terminalSend = signal<TerminalSend | null>(null);
export const terminalPrint = signal<TerminalPrint | null>(null);
export const pendingTerminalCommand = signal<string | null>(null);
