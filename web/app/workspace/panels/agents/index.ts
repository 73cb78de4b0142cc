/**
 * The agents catalogue panel, loaded the first time the shell opens it. It reads `onClose` and
 * `onAgentPicked` (the panel keeps the pick as the chat's agent choice; the shell closes it). The
 * catalogue is fetched once per page and kept, also when it came back empty or failed.
 */
export { AgentsPanel, type AgentsPanelProps } from "./agents-panel.tsx";
