/**
 * The snippets dialog. The editor panel opens it with Ctrl+Shift+S and gives it its own props
 * (not the shell's): `mode` ("save" with the selected text, else "list"), `text`, `language`,
 * `onClose` and `onInsert` (the editor's insert at the cursor). While it is open the editor
 * leaves Escape to it: the dialog takes Escape first and marks it handled.
 */
export { SnippetsDialog, type SnippetsDialogProps, type SnippetsMode } from "./snippets-dialog.tsx";
