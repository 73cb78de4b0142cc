/**
 * The help panel, loaded the first time the shell opens it. It reads `onClose` and
 * `replayWelcome` (the desktop's "show the welcome screen again"; null in a browser). Its tab,
 * open section, roadmap and version outlive the panel for as long as the workspace page lives.
 */
export { HelpPanel, type HelpPanelProps } from "./help-panel.tsx";
