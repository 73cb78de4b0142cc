/**
 * The terminal panel, loaded when the shell first opens it. It draws its own `PanelModal`.
 *
 * Props (the shell's `PanelProps`; the terminal reads four):
 * - `projectDir`: the current project's folder, or "" (the terminal then opens "/workspace");
 *   a change rebuilds the terminals on the new folder, as does a change of interface language.
 * - `localDir`: the project's folder on this computer, or "": when set, the panel says that its
 *   shells are the service's and not this computer's.
 * - `onClose`: closes the panel (the frame's close button, a backdrop click, Escape outside the
 *   terminal area).
 * - `onPendingConsumed`: called once the pending command that opened the panel was taken over.
 *
 * Each tab is a shell of its own on the service (up to four, the service's limit per person).
 * Beyond its props the panel meets the shell through `shell/terminal-link.ts`: while open it
 * registers `terminalSend` and `terminalPrint` (and withdraws them when it closes), and it takes
 * over `pendingTerminalCommand`, typing it 700 ms after opening (held until the shell is
 * connected), all for the tab in front. The terminal area carries `data-terminal`, so Escape pressed there reaches the
 * program in the terminal instead of closing the panel.
 */
export { TerminalPanel, type TerminalPanelProps } from "./terminal-panel.tsx";
