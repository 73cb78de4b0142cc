import { useDialogLayer } from "./dialog-layer.ts";

/**
 * Calls `onEscape` when Escape is pressed while the caller is mounted and no dialog opened after
 * it is still open. Live from the moment the caller is in the document.
 */
export function useEscape(onEscape: () => void): void {
  useDialogLayer({ card: () => null, onEscape });
}
