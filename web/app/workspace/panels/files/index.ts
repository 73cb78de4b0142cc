/**
 * The code editor panel, loaded when the shell first opens it. It draws its own `PanelModal`;
 * the code editor widget inside it loads in a chunk of its own the first time the panel opens.
 *
 * Props (the shell's `PanelProps`; the editor reads seven):
 * - `projectDir`: the current project's folder ("" means "/workspace"); without a local folder
 *   its files are the service's, on the desktop too.
 * - `localDir`: on the desktop, the same folder when it is a local absolute path; the files are
 *   then listed, read and written through the local agent, and nowhere else.
 * - `projectId`: the key under which the project's open tabs and unsaved drafts are remembered.
 * - `editorFile`: a file to open, 400 ms after the panel appears or the path changes.
 * - `dark`: the theme; the code editor follows it.
 * - `command`: Ctrl+Shift+S asks for the "snippets" command after putting its request into
 *   `shell/snippets-link.ts` (mode, text, language and the insert action).
 * - `onClose`: the panel's ✕, backdrop and Escape, except while quick open or the snippets dialog
 *   is open over it, and only once unsaved changes were saved or dropped on the person's word.
 */
export { FilesPanel, OPEN_DELAY_MS, type EditorHandle, type FilesPanelProps } from "./files-panel.tsx";
