/**
 * The agents catalogue panel, loaded the first time the shell opens it. It reads `onClose` and
 * `onAgentPicked` (the shell stores the picked id under "quorix_agent" and closes the panel). The
 * catalogue is fetched once per page and kept, also when it came back empty or failed.
 */
export { AgentsPanel, type AgentsPanelProps } from "./agents-panel.tsx";
