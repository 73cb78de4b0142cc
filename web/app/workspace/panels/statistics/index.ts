/**
 * The token statistics dialog, loaded the first time the shell opens it (the palette's
 * statistics entry). It reads only `onClose`; it starts on 30 days each time it opens and keeps
 * nothing after closing.
 */
export { StatisticsDialog, type StatisticsDialogProps } from "./statistics-dialog.tsx";
