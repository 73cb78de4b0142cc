/**
 * The command palette, loaded the first time the shell opens it (Ctrl+K / Cmd+K). It reads the
 * shell's `paletteEntries` (id, icon name, label key, hint, action) and `onClose`; running an
 * entry closes the palette first, then calls the entry's action. It keeps nothing between
 * openings.
 */
export { PaletteDialog, type PaletteDialogProps } from "./palette-dialog.tsx";
