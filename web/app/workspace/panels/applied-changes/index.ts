/**
 * The applied-changes dialog, loaded the first time the palette opens it: the changes applied
 * from the chat in the current project, each with its diff and an undo while the file is still
 * as the change left it. It reads `onClose`, `projectId` and `reviewFiles`.
 */
export { AppliedChangesDialog } from "./applied-changes-dialog.tsx";
