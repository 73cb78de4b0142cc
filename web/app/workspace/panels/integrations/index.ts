/**
 * The integrations dialog, loaded the first time the shell opens it (the sidebar's integrations
 * button). It reads only `onClose`: the three configurations belong to the account, not to
 * anything the sidebar shows.
 */
export { IntegrationsDialog, type IntegrationsDialogProps } from "./integrations-dialog.tsx";
