/**
 * The archive dialog, loaded the first time the shell opens it (the sidebar's archive button).
 * It reads `onClose` and `onChanged`, and reports every restore or delete through the latter.
 */
export { ArchiveDialog, type ArchiveDialogProps } from "./archive-dialog.tsx";
